#!/usr/bin/env bash
# scripts/install and --uninstall for a player whose home is a fresh temporary folder, with the
# launcher built by this build (--from BIN_DIR):
#   install_test.sh REPO BIN_DIR
# Checks what lands where, that desktop-file-validate accepts the menu entry and the desktop
# shortcut (the folder's name holds spaces and a percent sign), and that --uninstall removes
# exactly that and keeps the games.
set -euo pipefail
REPO=$1
BIN=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

valid() {
    local complaints
    complaints=$(desktop-file-validate "$1" 2>&1) && [ -z "$complaints" ] || {
        echo "$complaints" >&2
        return 1
    }
}

line_of() {  # line_of FILE KEY: the value of KEY in the entry FILE
    sed -n "s/^$2=//p" "$1"
}

run_install() {
    env -i HOME="$HOME_DIR" PATH="$PATH" "$REPO/scripts/install" "$@"
}

# A player with a localised desktop folder, a games folder with spaces and a percent sign, and
# a game already in it.
HOME_DIR=$WORK/home
DATA=$HOME_DIR/.local/share
DESKTOP="$HOME_DIR/Área de trabalho"
mkdir -p "$HOME_DIR/.config" "$DESKTOP"
echo 'XDG_DESKTOP_DIR="$HOME/Área de trabalho"' >"$HOME_DIR/.config/user-dirs.dirs"
DIR="$HOME_DIR/My Games 100%/Valmora"
mkdir -p "$DIR/MU Valmora"
echo "the game" >"$DIR/MU Valmora/Main.exe"

run_install --from "$BIN" "$DIR"
MENU=$DATA/applications/net.valmora.Launcher.desktop
SHORTCUT="$DESKTOP/Valmora Games.desktop"
check "launcher installed and executable" test -x "$DIR/valmora-launcher"
check "launcher is the built one" cmp -s "$BIN/valmora-launcher" "$DIR/valmora-launcher"
check "icon in the theme" cmp -s "$REPO/assets/icons/net.valmora.Launcher.png" \
    "$DATA/icons/hicolor/256x256/apps/net.valmora.Launcher.png"
check "menu entry valid" valid "$MENU"
check "menu entry starts the launcher" \
    test "$(line_of "$MENU" Exec)" = "\"$HOME_DIR/My Games 100%%/Valmora/valmora-launcher\""
check "menu entry runs in the folder" test "$(line_of "$MENU" Path)" = "$DIR"
check "menu entry icon by name" test "$(line_of "$MENU" Icon)" = net.valmora.Launcher
check "menu entry names the window class" \
    test "$(line_of "$MENU" StartupWMClass)" = valmora-launcher
check "desktop shortcut valid" valid "$SHORTCUT"
check "desktop shortcut executable" test -x "$SHORTCUT"
check "desktop shortcut starts the launcher" \
    test "$(line_of "$SHORTCUT" Exec)" = "$(line_of "$MENU" Exec)"
check "desktop shortcut shows the picture beside the launcher" \
    test "$(line_of "$SHORTCUT" Icon)" = "$DIR/valmora-launcher.png"

# Installing again (an update of the launcher) keeps one record of each file.
run_install --from "$BIN" "$DIR" >/dev/null
check "record without repeats" test "$(sort "$DATA/valmora/installed" | uniq -d)" = ""

# The launcher leaves its choice in its folder; uninstalling keeps it and the game.
echo 1 >"$DIR/Server.dat"
run_install --uninstall
check "launcher removed" test ! -e "$DIR/valmora-launcher" -a ! -e "$DIR/valmora-launcher.png"
check "menu entry removed" test ! -e "$MENU"
check "icon removed" test ! -e "$DATA/icons/hicolor/256x256/apps/net.valmora.Launcher.png"
check "desktop shortcut removed" test ! -e "$SHORTCUT"
check "record removed" test ! -e "$DATA/valmora"
check "game kept" test "$(cat "$DIR/MU Valmora/Main.exe")" = "the game"
check "choice kept" test -f "$DIR/Server.dat"
check "desktop folder kept" test -d "$DESKTOP"

# The default folder, on a machine without a desktop folder: no shortcut, the rest works; the
# emptied folder goes with the uninstall.
rm -rf "$HOME_DIR"
mkdir -p "$HOME_DIR"
run_install --from "$BIN" 2>"$WORK/stderr"
check "default folder" test -x "$HOME_DIR/Games/Valmora/valmora-launcher"
check "no desktop folder made" test ! -e "$HOME_DIR/Desktop"
check "the missing shortcut is said" grep -q "no desktop shortcut" "$WORK/stderr"
check "menu entry valid" valid "$MENU"
run_install --uninstall >/dev/null
check "empty folder removed" test ! -e "$HOME_DIR/Games/Valmora"
check "uninstall twice is harmless" run_install --uninstall

[ "$failures" -eq 0 ] || { echo "$failures checks failed" >&2; exit 1; }
