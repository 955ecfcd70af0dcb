#!/bin/sh
# Builds the Debian package of the release build, checks it with lintian (no
# error, no warning) and hardening-check, unpacks it into a temporary root and
# uses what it holds as an installed copy would be used: every bundled example
# converted by both editions and by kvadrix-batch and drawn by kvadrix-plot,
# the manual pages of both languages formatted and shown by man(1), and every
# link of the installed documents followed. Run after the default build (scripts/check.sh does).
set -eu
cd "$(dirname "$0")/.."

fail() {
    echo "package check: $*" >&2
    exit 1
}

cmake --build --preset default
rm -f build/package/kvadrix_*.deb
cpack --preset deb
set -- build/package/kvadrix_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no package was built"
deb=$1

# The package's metadata.
control=$(dpkg-deb --field "$deb")
printf '%s\n' "$control"
for field in "Package: kvadrix" "Section: utils" "Architecture: $(dpkg --print-architecture)"; do
    printf '%s\n' "$control" | grep -qx "$field" || fail "the control file lacks '$field'"
done
depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6; do
    case "$depends" in *"$library "*) ;; *) fail "Depends ($depends) lacks $library" ;; esac
done

# Debian's own checks of a package: no error and no warning (the overrides
# the package carries in usr/share/lintian/overrides/ say why a tag does not apply).
command -v lintian > /dev/null || fail "lintian (package lintian) is not installed"
lint=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $lint"
printf '%s\n' "$lint"
! printf '%s\n' "$lint" | grep -q '^[EW]: ' || fail "lintian finds errors or warnings in $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
doc=$root/usr/share/doc/kvadrix
man=$root/usr/share/man
man1=$man/man1
for file in usr/bin/kvadrix usr/bin/kvadrix-legacy usr/bin/kvadrix-plot usr/bin/kvadrix-batch usr/bin/kvadrix-check \
    usr/share/man/man1/kvadrix.1.gz usr/share/man/man1/kvadrix-plot.1.gz usr/share/man/man1/kvadrix-batch.1.gz \
    usr/share/man/man1/kvadrix-check.1.gz \
    usr/share/man/ru/man1/kvadrix.1.gz usr/share/man/ru/man1/kvadrix-plot.1.gz usr/share/man/ru/man1/kvadrix-batch.1.gz \
    usr/share/man/ru/man1/kvadrix-check.1.gz \
    usr/share/doc/kvadrix/README.md usr/share/doc/kvadrix/README.ru.md usr/share/doc/kvadrix/docs/DEVELOPING.md \
    usr/share/doc/kvadrix/docs/example.svg usr/share/doc/kvadrix/docs/review-page.png usr/share/lintian/overrides/kvadrix \
    usr/share/doc/kvadrix/copyright usr/share/doc/kvadrix/changelog.Debian.gz usr/share/kvadrix/machines.toml; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
done
for section in "$man1" "$man/ru/man1"; do
    [ -L "$section/kvadrix-legacy.1.gz" ] && [ "$(readlink "$section/kvadrix-legacy.1.gz")" = kvadrix.1.gz ] ||
        fail "${section#"$root"}/kvadrix-legacy.1.gz is not a link to kvadrix.1.gz"
done

# The programs carry Debian's hardening: PIE, stack protector, _FORTIFY_SOURCE,
# relro and immediate binding. Control-flow protection is not asked for:
# Debian 12's dpkg-buildflags does not turn it on.
command -v hardening-check > /dev/null || fail "hardening-check (package devscripts) is not installed"
for program in kvadrix kvadrix-legacy kvadrix-plot kvadrix-batch kvadrix-check; do
    report=$(hardening-check --nocfprotection "$root/usr/bin/$program") || fail "$program is not hardened: $report"
done

# The changelog parses without a warning and names the package's version,
# maintainer and every program.
gzip -dc "$doc/changelog.Debian.gz" > "$root/changelog"
for field in Version Maintainer; do
    value=$(dpkg-parsechangelog -l "$root/changelog" -S "$field" 2> "$root/changelog-warnings")
    [ ! -s "$root/changelog-warnings" ] || fail "dpkg-parsechangelog: $(cat "$root/changelog-warnings")"
    [ "$value" = "$(dpkg-deb --field "$deb" "$field")" ] || fail "the changelog's $field ($value) is not the package's"
done
for program in kvadrix kvadrix-legacy kvadrix-plot kvadrix-batch kvadrix-check; do
    grep -qE -- "(^|[^-a-z])$program([^-a-z]|\$)" "$root/changelog" ||
        fail "the changelog does not name $program"
done

# Every relative link and picture of the installed documents names a file of
# the package, and every link to a section names one of its headings.
for page in "$doc"/README.md "$doc"/README.ru.md "$doc"/docs/*.md; do
    [ -f "$page" ] || continue
    dir=$(dirname "$page")
    anchors=$(sed -n 's/^#\{1,6\} //p' "$page" | tr 'A-Z ' 'a-z-' | tr -cd 'a-z0-9_\n-')
    for link in $(grep -oE '\]\([^) ]+' "$page" | cut -c3-) $(sed -n 's/.*\(src\|href\)="\([^"]*\)".*/\2/p' "$page"); do
        case "$link" in
        http://* | https://* | mailto:*) ;;
        '#'*) printf '%s\n' "$anchors" | grep -qx -- "${link#\#}" || fail "${page#"$root"} links to the missing section $link" ;;
        *) [ -e "$dir/${link%%#*}" ] || fail "${page#"$root"} links to $link, which the package does not hold" ;;
        esac
    done
done

# Every bundled example, converted and drawn with the unpacked programs.
examples=0
for answers in "$doc"/examples/*.answers; do
    name=$(basename "$answers" .answers)
    for program in kvadrix kvadrix-legacy; do
        work=$root/work-$program-$name
        mkdir "$work"
        cp "$doc/examples/$name.up" "$work/"
        # A session of its own: no controlling terminal, so the final key wait returns at once.
        (cd "$work" && setsid -w "$root/usr/bin/$program" < "$answers" > console) ||
            fail "$program $name ended with status $?"
        cmp "$work/${name}_t.dat" "$doc/examples/${name}_t.dat" || fail "$program converted $name differently"
    done
    "$root/usr/bin/kvadrix-plot" -o "$work/$name.svg" "$work/${name}_t.dat" 2> "$work/review" ||
        fail "kvadrix-plot could not draw $name"
    [ ! -s "$work/review" ] || fail "kvadrix-plot finds arcs to review in $name: $(cat "$work/review")"
    grep -q 'id="cutter-path"' "$work/$name.svg" || fail "the picture of $name has no cutter path"
    machine=$(tr -s ' \t\r\n' '\n' < "$answers" | sed -n 2p)  # the second answer
    for edition in "" --legacy; do
        "$root/usr/bin/kvadrix-check" -m "$machine" $edition "$doc/examples/$name.up" > "$work/check" ||
            fail "kvadrix-check $edition finds something in $name: $(iconv -f CP866 -t UTF-8 "$work/check")"
    done
    if command -v xmllint > /dev/null; then xmllint --noout "$work/$name.svg"; fi
    "$root/usr/bin/kvadrix-plot" --html -m "$machine" -o "$work/$name.html" "$doc/examples/$name.up" ||
        fail "kvadrix-plot could not write the review page of $name"
    grep -q 'id="kvadrix-data">{' "$work/$name.html" || fail "the review page of $name has no data"
    examples=$((examples + 1))
done
[ "$examples" -ge 3 ] || fail "only $examples examples in the package"

# The same examples converted at once by kvadrix-batch, each with its own answers.
batch=$root/work-batch
mkdir "$batch"
cp "$doc"/examples/*.up "$batch/"
for answers in "$doc"/examples/*.answers; do
    name=$(basename "$answers" .answers)
    set -- $(cat "$answers")
    (cd "$batch" && "$root/usr/bin/kvadrix-batch" -m "$2" -t "$3" "$1") || fail "kvadrix-batch $name ended with status $?"
    cmp "$batch/${name}_t.dat" "$doc/examples/${name}_t.dat" || fail "kvadrix-batch converted $name differently"
done

# The manual pages of both languages format without a warning, and man(1)
# shows the Russian ones under a Russian locale (LANG=ru_RU.UTF-8, built with
# localedef into the temporary root when the system lacks it).
if command -v groff > /dev/null; then
    for section in "$man1" "$man/ru/man1"; do
        for page in kvadrix kvadrix-legacy kvadrix-plot kvadrix-batch kvadrix-check; do
            warnings=$(gzip -dc "$section/$page.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1)
            [ -z "$warnings" ] || fail "${section#"$root"}/$page.1.gz: $warnings"
        done
    done
    for page in kvadrix kvadrix-batch; do
        gzip -dc "$man1/$page.1.gz" | groff -k -man -Tutf8 -P-cbou 2> /dev/null | grep -q "^EXIT STATUS" ||
            fail "$page(1) has no EXIT STATUS section"
        gzip -dc "$man/ru/man1/$page.1.gz" | groff -k -man -Tutf8 -P-cbou 2> /dev/null | grep -q "^КОД ЗАВЕРШЕНИЯ" ||
            fail "the Russian $page(1) has no КОД ЗАВЕРШЕНИЯ section"
    done
    russian=
    if LC_ALL=ru_RU.UTF-8 locale charmap 2> /dev/null | grep -qx UTF-8; then
        russian=env
    elif localedef -i ru_RU -f UTF-8 "$root/ru_RU.UTF-8" > /dev/null 2>&1; then
        russian="env LOCPATH=$root"
    fi
    if [ -n "$russian" ]; then
        for language in C.UTF-8 ru_RU.UTF-8; do
            heading=$(LC_ALL= LANGUAGE= $russian LANG=$language MANPATH="$man" MANPAGER=cat MANWIDTH=80 man kvadrix-legacy 2> /dev/null |
                sed -n 3p)
            case "$language:$heading" in
            C.UTF-8:NAME | ru_RU.UTF-8:ИМЯ) ;;
            *) fail "man kvadrix-legacy under LANG=$language begins its text with '$heading'" ;;
            esac
        done
    else
        echo "package check: ru_RU.UTF-8 is not installed and localedef cannot build it, man was not run in Russian"
    fi
else
    echo "package check: groff is not installed, the manual pages were not formatted"
fi

echo "package check: $deb holds the programs, manual pages and $examples examples, and they work"
