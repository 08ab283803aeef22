/*
 * Switches three sets of lines so that one set shows: touch outranks a gamepad, and with no
 * platform object the key lines remain.
 */
#include "platform/ui/ControlLines.h"

#include "platform/services/Services.h"

namespace sf {

void ControlLines::Apply() {
  Platform* platform = Application::platform();
  const bool touch = Controls::touch();
  const bool pad = !touch && platform && platform->HasGamepad();
  for (GameObject* o : touchLines) o->SetActive(touch);
  for (GameObject* o : keyLines) o->SetActive(!touch && !pad);
  for (GameObject* o : padLines) o->SetActive(pad);
}

}  // namespace sf
