#!/usr/bin/env bash
# The layers test against a small tree of its own: the tree, which uses every allowance (SDL in
# the drawing backends, Box2D in physics, emscripten in the web folder and the page's entry, the
# coroutine header), passes; one line that breaks a rule, added to it, fails under that rule's
# name. A rule whose pattern stops matching is caught here, not in a review.
#
#   tests/layers/layers_rules_test.sh SOURCE_DIR
set -uo pipefail
root="${1:?usage: $0 SOURCE_DIR}"
check="$root/tests/layers/layers_test.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-layers-XXXXXX") || exit 2
trap 'rm -rf "$tmp"' EXIT

put() { mkdir -p "$(dirname "$1")" && printf '%s\n' "${@:2}" >>"$1"; }
make_tree() { # folder
  local s=$1/src
  put "$s/platform/engine/Coroutine.h" '#include <coroutine>' '#include <experimental/coroutine>'
  put "$s/platform/engine/Engine.cpp" '#include "platform/engine/Coroutine.h"' 'void Frame() {}'
  put "$s/platform/physics/Bodies.cpp" '#include <box2d/box2d.h>'
  put "$s/platform/sdl/Renderer.h" '#include <SDL.h>' '#include <SDL_ttf.h>'
  put "$s/platform/sdl/OffscreenPictures.h" '#include "platform/ui/Widgets.h"'
  put "$s/platform/ui/Widgets.h" '#include <string>'
  put "$s/platform/headless/HeadlessBackend.cpp" '#include "platform/sdl/OffscreenPictures.h"' \
    '#include "platform/audio/SilentAudio.h"'
  put "$s/platform/audio/SilentAudio.h" '#include "platform/engine/Math.h"'
  put "$s/platform/window/SdlBase.h" '#include <SDL.h>' '#include "platform/sdl/Renderer.h"' \
    '#include "platform/audio/SilentAudio.h"'
  put "$s/platform/desktop/SdlBackend.cpp" '#include <SDL.h>' '#include "platform/window/SdlBase.h"' \
    '#include "platform/sdl/Renderer.h"'
  put "$s/platform/web/PageAssets.h" '#include "gen/Sprites.h"' '#include "platform/window/SdlBase.h"'
  put "$s/gen/Sprites.h" '#include "GenMath.h"' '#include "platform/engine/Fnv1a.h"'
  put "$s/gen/GenMath.h" '#include <cstdint>'
  put "$s/run/ScreenOnWhilePlaying.h" 'class ScreenOnWhilePlaying : public Component {' \
    '  const char* TypeName() const override { return "ScreenOnWhilePlaying"; }'
  put "$1/tools/sfxgen.cpp" '#include "gen/Sprites.h"'
  put "$1/tools/wav/Wav.h" '#include <cstdint>'
  put "$s/platform/web/web.cmake" '# The generators (once in tools/gen/) are src/gen/.'
  put "$s/platform/web/WebBackend.cpp" '#include <emscripten.h>' '#include <SDL.h>' '#ifdef __EMSCRIPTEN__' '#endif'
  put "$s/world/Player.cpp" '#include "world/RunHooks.h"' '#include "core/GameManager.h"'
  put "$s/run/MainGameController.h" '#include "world/RunHooks.h"'
  put "$s/core/GameManager.h" '#include "platform/engine/Engine.h"'
  put "$s/scenes/MainScene.cpp" '#include "run/MainGameController.h"'
  put "$s/automation/Automation.cpp" '#include "scenes/Scenes.h"'
  put "$s/app/main.cpp" '#include "automation/Automation.h"' '#include "scenes/Scenes.h"'
  put "$s/app/main_web.cpp" '#include <emscripten/emscripten.h>' 'EMSCRIPTEN_KEEPALIVE void stairfall_command() {}'
}

fail=0
make_tree "$tmp/clean"
if ! out=$(bash "$check" "$tmp/clean" 2>&1); then
  echo "layers_rules_test: the clean tree fails:" >&2
  echo "$out" | sed 's/^/  /' >&2
  fail=1
fi

# rule name (as the layers test prints it) | file under src/ | the line that breaks it
cases=(
  "src/platform/ includes the game|platform/engine/Engine.cpp|#include \"run/MainGameController.h\""
  "src/platform/ includes the game|platform/ui/Widgets.h|#include \"scenes/UiKit.h\""
  "src/app/ is included from below it|scenes/MainScene.cpp|#include \"app/Startup.h\""
  "SDL outside the backends that draw|run/Feedback.cpp|#include <SDL.h>"
  "SDL outside the backends that draw|platform/ui/Widgets.cpp|#  include <SDL2/SDL_image.h>"
  "SDL outside the backends that draw|platform/headless/HeadlessBackend.cpp|#include <SDL.h>"
  "Box2D outside src/platform/physics/|platform/render/Render.cpp|#include <box2d/box2d.h>"
  "Box2D outside src/platform/physics/|world/Player.cpp|#include <box2d/b2_body.h>"
  "src/world/ includes the run|world/StairsManager.cpp|#include \"run/MainGameController.h\""
  "emscripten outside src/platform/web/|automation/Automation.cpp|#include <emscripten.h>"
  "emscripten outside src/platform/web/|app/main.cpp|EMSCRIPTEN_KEEPALIVE void f() {}"
  "emscripten outside src/platform/web/|platform/desktop/SdlBackend.cpp|#ifdef __EMSCRIPTEN__"
  "coroutines not through platform/engine/Coroutine.h|platform/engine/Sequence.h|#include <coroutine>"
  "a header the web toolchain lacks|core/GameSetting.cpp|#include <format>"
  "a header the web toolchain lacks|platform/audio/Audio.cpp|#include <thread>"
  "the engine sleeps or starts a thread|platform/engine/Engine.cpp|  usleep(1000);"
  "the engine sleeps or starts a thread|platform/engine/Engine.cpp|  std::thread worker(Frame);"
  "the headless backend reaches an SDL header|platform/ui/Widgets.h|#include <SDL.h>"
  "a component defined in src/scenes/|scenes/MainSceneUI.cpp|class ControlLines : public Component {"
  "a component defined in src/scenes/|scenes/MenuScene.cpp|class Glow final : public sf::Component {"
  "a component defined in src/scenes/|scenes/UiKit.h|  const char* TypeName() const override { return \"Blink\"; }"
  "program code under tools/ used by src/|platform/web/PageAssets.cpp|#include \"wav/Wav.h\""
  "program code under tools/ used by src/|platform/web/web.cmake|add_library(sf_wav STATIC \${CMAKE_SOURCE_DIR}/tools/wav/Wav.cpp)"
  "the engine layer includes a backend|platform/services/Services.h|#include \"platform/sdl/OffscreenPictures.h\""
  "the engine layer includes a backend|platform/ui/Widgets.h|#include \"gen/Sprites.h\""
  "the engine layer includes a backend|platform/audio/SilentAudio.h|#include \"platform/headless/HeadlessBackend.h\""
  "a backend includes one it does not sit on|platform/window/SdlBase.h|#include \"platform/headless/SilentAudio.h\""
  "a backend includes one it does not sit on|platform/sdl/Renderer.h|#include \"platform/window/SdlCanvas.h\""
  "a backend includes one it does not sit on|platform/headless/HeadlessBackend.cpp|#include \"platform/window/SdlBase.h\""
  "a backend includes one it does not sit on|platform/web/WebBackend.cpp|#include \"platform/desktop/FramePacer.h\""
  "a backend includes one it does not sit on|platform/desktop/SdlBackend.cpp|#include \"platform/web/WebStorage.h\""
  "src/gen/ includes more than itself|gen/Sprites.h|#include \"platform/ui/Widgets.h\""
  "services, storage, sound or physics include the UI|platform/services/Services.h|#include \"platform/ui/Widgets.h\""
  "services, storage, sound or physics include the UI|platform/audio/Audio.cpp|#include \"platform/ui/UISystem.h\""
)
for c in "${cases[@]}"; do
  IFS='|' read -r rule file line <<<"$c"
  tree="$tmp/case"
  rm -rf "$tree" && make_tree "$tree"
  put "$tree/src/$file" "$line"
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ $status -ne 1 ] || ! grep -qF "layers_test: $rule" <<<"$out" || ! grep -qF "$file" <<<"$out"; then
    echo "layers_rules_test: '$line' in src/$file: want status 1 under \"$rule\", got $status:" >&2
    echo "$out" | sed 's/^/  /' >&2
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "layers_rules_test: passed"
exit $fail
