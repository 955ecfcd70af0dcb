#!/bin/sh
# Makes the Windows packages of a build of the windows preset (default
# build/windows) in build/windows-package/: the portable ZIP
# kvadrix-VERSION-windows-x64.zip, one folder kvadrix-VERSION/ holding the five
# programs, the README, the licence and the template of the machines' file
# (machines.toml) as text with CR LF line ends, the manual
# as HTML in docs/en/ and docs/ru/ and the examples byte for byte, and the
# installer kvadrix-VERSION-windows-x64-setup.exe made by makensis from
# packaging/windows/kvadrix.nsi out of the same folder.
# The manual's HTML comes from HTML_DIR (the second argument or the variable
# KVADRIX_HTML_DIR, default BUILD_DIR/html: en/NAME.html, ru/NAME.html and
# README.html, README.ru.html if there); without that folder each docs/NAME.1 is
# formatted by groff as text in an HTML page, and without groff the packages
# have no manual.
# Usage: scripts/windows-package.sh [BUILD_DIR [HTML_DIR]]
set -eu
cd "$(dirname "$0")/.."

fail() {
    echo "windows package: $*" >&2
    exit 1
}

build=${1:-build/windows}
html=${2:-${KVADRIX_HTML_DIR:-$build/html}}
version=$(sed -n 's/^project(kvadrix VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
out=build/windows-package
top=kvadrix-$version
stage=$out/stage/$top
command -v makensis > /dev/null || fail "makensis (package nsis) is not installed"
command -v zip > /dev/null || fail "zip (package zip) is not installed"

rm -rf "$out"
mkdir -p "$stage/examples" "$stage/docs"
for program in kvadrix kvadrix-legacy batch/kvadrix-batch check/kvadrix-check plot/kvadrix-plot; do
    [ -f "$build/$program.exe" ] || fail "$build/$program.exe is missing: build the windows preset first"
    cp "$build/$program.exe" "$stage/"
done
cp examples/* "$stage/examples/"
cp docs/example.svg docs/review-page.png "$stage/docs/"

# Text for Notepad: CR LF line ends.
crlf() {
    sed 's/$/\r/' "$1" > "$2"
}
crlf LICENSE "$stage/LICENSE.txt"
# The template of the machines' file, to copy to %APPDATA%\kvadrix\ and fill in.
crlf docs/machines.toml "$stage/machines.toml"
for readme in README README.ru; do
    if [ -f "$html/$readme.html" ]; then
        cp "$html/$readme.html" "$stage/"
    elif [ -f "$readme.md" ]; then
        crlf "$readme.md" "$stage/$readme.txt"
    fi
done

# The manual: the HTML made from the pages, or pages of groff's text.
manual_page() {
    title=$(basename "$1" .1)
    printf '<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8"><title>%s(1)</title></head>\n<body><pre>\n' "$title"
    groff -k -man -Tutf8 -P-cbou "$1" 2> /dev/null | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g'
    printf '</pre></body>\n</html>\n'
}
if [ -d "$html/en" ] || [ -d "$html/ru" ]; then
    for language in en ru; do
        [ ! -d "$html/$language" ] || cp -R "$html/$language" "$stage/docs/"
    done
elif command -v groff > /dev/null; then
    echo "windows package: no $html/, the manual's pages are groff's text of docs/*.1"
    mkdir "$stage/docs/en"
    for page in docs/*.1; do
        manual_page "$page" > "$stage/docs/en/$(basename "$page" .1).html"
    done
else
    echo "windows package: no $html/ and no groff (package groff-base): the packages have NO MANUAL"
fi
# The Start menu's manual: the Russian page if there is one.
set --
for language in ru en; do
    if [ -f "$stage/docs/$language/kvadrix.html" ]; then set -- "-DMANUAL=docs\\$language\\kvadrix.html" && break; fi
done

zip=$out/$top-windows-x64.zip
(cd "$out/stage" && zip -q -X -r "../$(basename "$zip")" "$top")

# The uninstaller removes what the installer put there, file by file, then
# the folders deepest first.
windows_names() {
    sed 's|^\./||; s|/|\\|g; s|.*|'"$1"' "$INSTDIR\\&"|'
}
(cd "$stage" && find . -type f | sort | windows_names Delete && find . -mindepth 1 -type d | sort -r | windows_names RMDir) \
    > "$out/uninstall-files.nsh"
setup=$out/$top-windows-x64-setup.exe
makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$PWD/$stage" -DOUTFILE="$PWD/$setup" \
    -DUNINSTALL_FILES="$PWD/$out/uninstall-files.nsh" "$@" packaging/windows/kvadrix.nsi ||
    fail "makensis could not make the installer"

ls -l "$zip" "$setup"
