#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace valmora {

// Game numbers: 0 Lineage II, 1 MU Online, 2 Perfect World; kNoGame when none is chosen.
constexpr int kNoGame = -1;
constexpr int kGameCount = 3;

inline bool isGame(int game) {
    return game >= 0 && game < kGameCount;
}

// One game's profile: where its update area and news page live, where its client lies below
// the launcher's folder, and where a complete client can be fetched.
struct RegionUrl {
    QString updateUrl;  // ends with "/"
    QString newsUrl;
    QString clientExe;  // relative to the launcher's folder, backslashes
    QString clientUrl;  // ends with "/"
};

using RegionUrls = std::array<RegionUrl, kGameCount>;

// The three profiles below an update server base and a full-client base (both end with "/").
RegionUrls makeRegionUrls(const QString& updateServerBase, const QString& fullClientBase);

// The network's web sites: the main site and one per game, each without a path.
struct WebSites {
    QString main;
    std::array<QString, kGameCount> games;

    // The Website button's address: the game's site, or the main site with no game chosen.
    QString website(int game) const;
    // The Donate button's address: the game's site + "/donate", or the main site itself.
    QString donate(int game) const;
};

// The addresses this launcher was built with.
RegionUrls builtInRegionUrls();
WebSites builtInWebSites();
// The update areas' public key line this launcher was built with; empty for none.
QByteArray builtInUpdatePublicKey();

}  // namespace valmora
