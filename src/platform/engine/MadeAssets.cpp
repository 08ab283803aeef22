/*
 * Holds the one shared asset maker pointer, null until set and never freed here.
 */
#include "platform/engine/MadeAssets.h"

namespace sf {
namespace {
AssetMaker* g_maker = nullptr;
}

void SetAssetMaker(AssetMaker* maker) { g_maker = maker; }
AssetMaker* assetMaker() { return g_maker; }

}  // namespace sf
