/*
 * Fills the game profiles and web sites from build-time macros; each game's update and news areas
 * are subfolders of one update server base, and all three share one full-client base.
 */
#include "game_profiles.h"

#include "build_config.h"

namespace valmora {

RegionUrls makeRegionUrls(const QString& updateServerBase, const QString& fullClientBase) {
    // The order here fixes the game numbers: element 0 is Lineage II, 1 MU Online, 2 Perfect
    // World.
    return {{
        {updateServerBase + QStringLiteral("clients/l2/"),
         updateServerBase + QStringLiteral("news/l2/"),
         QStringLiteral("L2 Valmora\\system\\l2.exe"), fullClientBase},
        {updateServerBase + QStringLiteral("clients/mu/"),
         updateServerBase + QStringLiteral("news/mu/"), QStringLiteral("MU Valmora\\Main.exe"),
         fullClientBase},
        {updateServerBase + QStringLiteral("clients/pw/"),
         updateServerBase + QStringLiteral("news/pw/"), QStringLiteral("PW Valmora\\GameStart.exe"),
         fullClientBase},
    }};
}

QString WebSites::website(int game) const {
    // Any number outside 0..2, kNoGame included, falls back to the main site, so the array is only
    // indexed with a valid game.
    return isGame(game) ? games[game] : main;
}

QString WebSites::donate(int game) const {
    return isGame(game) ? games[game] + QStringLiteral("/donate") : main;
}

RegionUrls builtInRegionUrls() {
    return makeRegionUrls(QStringLiteral(VALMORA_UPDATE_SERVER_BASE),
                          QStringLiteral(VALMORA_FULL_CLIENT_BASE));
}

WebSites builtInWebSites() {
    return {QStringLiteral(VALMORA_MAIN_SITE),
            {QStringLiteral(VALMORA_L2_SITE), QStringLiteral(VALMORA_MU_SITE),
             QStringLiteral(VALMORA_PW_SITE)}};
}

QByteArray builtInUpdatePublicKey() {
    return QByteArrayLiteral(VALMORA_UPDATE_PUBLIC_KEY);
}

}  // namespace valmora
