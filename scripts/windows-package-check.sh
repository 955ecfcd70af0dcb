#!/bin/sh
# Checks the Windows packages of scripts/windows-package.sh under Wine, in a
# fresh Wine prefix under build/: the installer installs silently into
# Program Files, puts the folder on the system PATH, makes the Start-menu
# shortcuts and registers its uninstaller; the installed kvadrix converts every
# bundled example as examples/NAME_t.dat says, kvadrix-batch runs by name from
# a prompt; the silent uninstall leaves no file, shortcut, registry key or
# PATH entry, and a PATH too long for the installer is left as it was. Then
# one example is converted with kvadrix.exe from the ZIP.
# Stops with a message at the first failure.
set -eu
cd "$(dirname "$0")/.."
root=$PWD

fail() {
    printf 'windows package check: %s\n' "$*" >&2
    exit 1
}

version=$(sed -n 's/^project(kvadrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages=build/windows-package
zip=$packages/kvadrix-$version-windows-x64.zip
setup=$packages/kvadrix-$version-windows-x64-setup.exe
[ -f "$zip" ] && [ -f "$setup" ] || fail "no packages in $packages/: run scripts/windows-package.sh first"
command -v wine > /dev/null || fail "wine is not installed"

# No Mono or Gecko to offer, and no menu entries on this machine's desktop.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="$PWD/build/windows-package-check/wine"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wineboot -i > "$work/wineboot" 2>&1 || fail "wineboot: $(cat "$work/wineboot")"
wineserver -w

instdir="$WINEPREFIX/drive_c/Program Files/Kvadrix"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kvadrix"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kvadrix'
environment_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
system_path() {
    wine reg query "$environment_key" /v Path |
        tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
path_before=$(system_path)
[ -n "$path_before" ] || fail "the fresh prefix has no system PATH"

# Converts example $1 in a folder of its own with program $2; $3 says where.
convert() {
    folder=$work/$3-$1
    mkdir "$folder"
    cp "$(dirname "$2")/examples/$1.up" "$folder/"
    (cd "$folder" && wine "$2" < "$root/examples/$1.answers" > console) ||
        fail "$3 kvadrix.exe ended with status $? on $1"
    cmp "$folder/${1}_t.dat" "examples/${1}_t.dat" || fail "$3 kvadrix.exe converted $1 differently"
}

# The silent install.
wine "$setup" /S || fail "the silent install ended with status $?"
wineserver -w
for file in kvadrix.exe kvadrix-legacy.exe kvadrix-batch.exe kvadrix-check.exe kvadrix-plot.exe uninstall.exe \
    LICENSE.txt docs/en/kvadrix.html; do
    [ -f "$instdir/$file" ] || fail "$file is not in Program Files\\Kvadrix"
done
for example in examples/*; do
    cmp "$example" "$instdir/$example" || fail "the installed $example is not the bundled one"
done
case ";$(system_path);" in
*";C:\\Program Files\\Kvadrix;"*) ;;
*) fail "the system PATH lacks C:\\Program Files\\Kvadrix: $(system_path)" ;;
esac
wine reg query "$uninstall_key" /v UninstallString > /dev/null 2>&1 || fail "no $uninstall_key"
for shortcut in "Kvadrix.lnk" "Руководство Kvadrix.lnk"; do
    [ -f "$menu/$shortcut" ] || fail "no Start-menu shortcut $shortcut"
done
tr -d '\0' < "$menu/Kvadrix.lnk" | grep -q '%USERPROFILE%\\Documents' ||
    fail "the shortcut Kvadrix.lnk does not start in the user's Documents"

# The installed programs at work.
for answers in examples/*.answers; do
    convert "$(basename "$answers" .answers)" "$instdir/kvadrix.exe" installed
done
set -- $(cat examples/vf11-bracket.answers)
mkdir "$work/path"
cp "examples/$1" "$work/path/"
(cd "$work/path" && wine cmd /c kvadrix-batch -m "$2" -t "$3" "$1" > console 2>&1) ||
    fail "kvadrix-batch from the PATH ended with status $?: $(cat "$work/path/console")"
cmp "$work/path/vf11-bracket_t.dat" examples/vf11-bracket_t.dat || fail "kvadrix-batch converted $1 differently"

# The silent uninstall runs a copy of itself and returns at once: wait for
# every process of the prefix.
wine "$instdir/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
wineserver -w
[ ! -e "$instdir" ] || fail "Program Files\\Kvadrix is left: $(find "$instdir")"
[ ! -e "$menu" ] || fail "the Start-menu folder Kvadrix is left"
! wine reg query "$uninstall_key" > /dev/null 2>&1 || fail "$uninstall_key is left"
[ "$(system_path)" = "$path_before" ] || fail "the system PATH is not restored: $(system_path)"
wineserver -w
left=$(find "$WINEPREFIX/drive_c" -iname '*kvadrix*'; grep -il kvadrix "$WINEPREFIX"/*.reg || true)
[ -z "$left" ] || fail "the uninstall left: $left"

# A PATH longer than the installer can hold is left alone, not cut short.
long_path="$path_before;C:\\Tools\\$(printf '%01100d' 0)"
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$long_path" /f > /dev/null || fail "reg add Path failed"
wine "$setup" /S || fail "the silent install with a long PATH ended with status $?"
wineserver -w
[ "$(system_path)" = "$long_path" ] || fail "the install changed a PATH too long for it"
wine "$instdir/uninstall.exe" /S || fail "the silent uninstall with a long PATH ended with status $?"
wineserver -w
[ "$(system_path)" = "$long_path" ] || fail "the uninstall changed a PATH too long for it"
[ ! -e "$instdir" ] || fail "Program Files\\Kvadrix is left after the install with a long PATH"

# The portable ZIP: one folder, and its kvadrix.exe converts.
unzip -q "$zip" -d "$work/zip"
[ "$(ls "$work/zip")" = "kvadrix-$version" ] || fail "the ZIP does not hold the one folder kvadrix-$version"
convert fcqv-plate "$work/zip/kvadrix-$version/kvadrix.exe" zip
readme=$work/zip/kvadrix-$version/README.txt
[ ! -f "$readme" ] || grep -q "$(printf '\r')\$" "$readme" ||
    fail "the ZIP's README has no CR LF line ends"

echo "windows package check: $(basename "$setup") installs, works and uninstalls without a trace;" \
    "$(basename "$zip") works unpacked"
