// A build without an HTTP client (the desktop built without libcurl): no board.
#include "platform/net/Http.h"

namespace sf::http {

std::unique_ptr<Client> MakeClient(std::string& why) {
  why = "this build of the game has no board (it was built without libcurl)";
  return nullptr;
}

}  // namespace sf::http
