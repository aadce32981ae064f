#!/bin/sh
# Installs the build into a prefix, or checks one part of that installation
# the way the desktop, man and bash read it.
#
#   check_install.sh install BUILD_DIR PREFIX     (with $CMAKE, else cmake)
#   check_install.sh CHECK PREFIX APP_ID [VERSION]
#
# CHECK is one of desktopfile, metainfo, manpages, cli, completion, version
# (which needs the project's VERSION) and systemd. A check prints what is
# wrong and exits 1; one that cannot run here says why and exits 77.
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The commands (--list-commands) or the long options (--list-options) of
# wrenfold-cli, as its table of commands declares them (the table its
# --help is made from), sorted, on one line. Called as an assignment's
# command substitution, so that a failure ends the check.
cli_list() {
    out=$("$prefix/bin/wrenfold-cli" "$1") || fail "wrenfold-cli $1 exited with $?"
    [ -n "$out" ] || fail "wrenfold-cli $1 listed nothing"
    printf '%s\n' "$out" | sort -u | tr '\n' ' '
}

check=$1
if [ "$check" = install ]; then
    build=$2 prefix=$3
    rm -rf "$prefix"
    "${CMAKE:-cmake}" --install "$build" --prefix "$prefix"
    for file in bin/wrenfold bin/wrenfold-cli share/wrenfold/wrenfold-guide.html \
        share/doc/wrenfold/copyright share/doc/wrenfold/changelog.Debian.gz \
        lib/systemd/user/wrenfold-publish.service lib/systemd/user/wrenfold-publish.timer; do
        [ -f "$prefix/$file" ] || fail "cmake --install did not install $file"
    done
    # The documentation folder links to the guide, which stays where a
    # system leaves documentation out.
    link=$prefix/share/doc/wrenfold/wrenfold-guide.html
    [ -L "$link" ] && cmp -s "$link" "$prefix/share/wrenfold/wrenfold-guide.html" ||
        fail "share/doc/wrenfold/wrenfold-guide.html is no link to share/wrenfold/wrenfold-guide.html"
    [ ! -e "$prefix/bin/Wrenfold.portable" ] || fail "the portable marker was installed"
    exit 0
fi
prefix=$2 id=$3 version=${4:-}

case $check in
desktopfile)
    entry=$prefix/share/applications/$id.desktop
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    value() { sed -n "s/^$1=//p" "$entry"; }
    exec_program=$(value Exec | cut -d' ' -f1)
    [ -x "$prefix/bin/$exec_program" ] || fail "Exec names $exec_program, which is not in $prefix/bin"
    # On X11 the desktop matches the window by its class, Qt's application name.
    [ "$(value StartupWMClass)" = Wrenfold ] || fail "StartupWMClass is not the window's class Wrenfold"
    icon=$(value Icon)
    [ "$icon" = "$id" ] || fail "Icon $icon is not named after the entry"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
    for size in 16 22 24 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
        [ -f "$png" ] || fail "no icon $png"
        # A PNG's width and height are the big-endian words at bytes 16 and 20.
        dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
        [ "$dims" = "0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
            fail "$png is not $size by $size pixels ($dims)"
    done
    ;;
metainfo)
    metainfo=$prefix/share/metainfo/$id.metainfo.xml
    appstreamcli validate --no-net --no-color "$metainfo" || fail "appstreamcli validate refused $metainfo"
    grep -q "<id>$id</id>" "$metainfo" || fail "the component id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the launchable is not the desktop entry $id.desktop"
    [ -f "$prefix/share/applications/$id.desktop" ] || fail "the launchable $id.desktop is not installed"
    ;;
manpages)
    for page in wrenfold wrenfold-cli; do
        file=$prefix/share/man/man1/$page.1.gz
        [ -f "$file" ] || fail "no man page $file"
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man $page: $warnings"
        warnings=$(gzip -dc "$file" | groff -ww -man -Tutf8 -z 2>&1)
        [ -z "$warnings" ] || fail "groff $page: $warnings"
    done
    # The CLI's page describes every command and option that the CLI knows.
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/wrenfold-cli.1.gz" >"$scratch/page"
    commands=$(cli_list --list-commands)
    options=$(cli_list --list-options)
    for word in $commands $options; do
        grep -q -- "^       \(-[a-z], \)\{0,1\}$word\( \|$\)" "$scratch/page" || fail "man wrenfold-cli does not describe $word"
    done
    ;;
cli)
    # A folder of one's own.
    folder=$scratch/folder
    mkdir "$folder"
    "$prefix/bin/wrenfold-cli" --folder "$folder" save || fail "wrenfold-cli --folder $folder save failed"
    for file in WFDefault.wfs WFDefault.wfi; do
        [ -f "$folder/$file" ] || fail "save did not write $file"
    done
    [ -d "$folder/Files" ] || fail "no folder Files in $folder"
    # Without --folder the installed program keeps its files in the user's
    # data folder, created at the first start, and never beside itself.
    home=$scratch/home
    mkdir "$home"
    HOME=$home XDG_DATA_HOME=$home/data "$prefix/bin/wrenfold-cli" save ||
        fail "wrenfold-cli save failed on a first start"
    [ -f "$home/data/Wrenfold/WFDefault.wfs" ] || fail "save did not write into the data folder"
    [ -d "$home/data/Wrenfold/Files" ] || fail "no folder Files in the data folder"
    left=$(ls "$prefix/bin" | grep -v -x -e wrenfold -e wrenfold-cli || true)
    [ -z "$left" ] || fail "files written beside the installed program: $left"
    # A copy of the installation without share/doc (Debian's path-exclude,
    # minimal images) is still an installation: "show" and "save" write into
    # the data folder, never beside the program, also when run as root.
    copy=$scratch/copy
    cp -a "$prefix" "$copy"
    rm -rf "$copy/share/doc"
    home=$scratch/home2
    mkdir "$home"
    for command in show save; do
        HOME=$home XDG_DATA_HOME=$home/data "$copy/bin/wrenfold-cli" $command >/dev/null ||
            fail "wrenfold-cli $command failed in a copy without share/doc"
    done
    [ -f "$home/data/Wrenfold/WFDefault.wfs" ] || fail "save in a copy without share/doc did not use the data folder"
    left=$(ls "$copy/bin" | grep -v -x -e wrenfold -e wrenfold-cli || true)
    [ -z "$left" ] || fail "files written beside a copy without share/doc: $left"
    ;;
version)
    [ -n "$version" ] || fail "the version check needs the project's version"
    # Qt is pointed at an X server that is not there: --version and --help
    # must answer without starting it.
    nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@"; }
    answer() {
        out=$("$@" 2>&1) || fail "$* exited with $?: $out"
        printf '%s\n' "$out"
    }
    [ "$(answer nodisplay "$prefix/bin/wrenfold" --version)" = "wrenfold $version" ] ||
        fail "wrenfold --version does not say wrenfold $version"
    answer nodisplay "$prefix/bin/wrenfold" --help | grep -q '^Usage: wrenfold ' ||
        fail "wrenfold --help shows no usage"
    for options in "--version" "--folder $scratch --version"; do
        # shellcheck disable=SC2086
        [ "$(answer "$prefix/bin/wrenfold-cli" $options)" = "wrenfold-cli $version" ] ||
            fail "wrenfold-cli $options does not say wrenfold-cli $version"
    done
    answer "$prefix/bin/wrenfold-cli" --help | grep -q '^Usage: wrenfold-cli ' ||
        fail "wrenfold-cli --help shows no usage"
    # After the command, --version is release's option, not the program's.
    err=$("$prefix/bin/wrenfold-cli" --folder "$scratch" release --version 2.0 2>&1) && status=0 || status=$?
    [ "$status" = 2 ] && printf '%s\n' "$err" | grep -q 'needs at least one file name' ||
        fail "wrenfold-cli release --version 2.0 was not taken as release's option ($status: $err)"
    # The newest release of the metainfo, and the man pages, name it too.
    release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$prefix/share/metainfo/$id.metainfo.xml" | head -n 1)
    [ "$release" = "$version" ] || fail "the metainfo's newest release is $release, not $version"
    for page in wrenfold wrenfold-cli; do
        gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q "^\.TH .* \"Wrenfold $version\"" ||
            fail "man $page does not name version $version"
    done
    ;;
systemd)
    if ! command -v systemd-analyze >/dev/null 2>&1; then
        echo "SKIP: systemd-analyze is not installed"
        exit 77
    fi
    units=$prefix/lib/systemd/user
    grep -q "^ExecStart=$prefix/bin/wrenfold-cli publish --all\$" "$units/wrenfold-publish.service" ||
        fail "the service does not run $prefix/bin/wrenfold-cli publish --all"
    # Nothing enables the timer on its own: no unit asks for it.
    grep -q '^WantedBy=timers.target$' "$units/wrenfold-publish.timer" || fail "the timer is not for timers.target"
    out=$(MANPATH=$prefix/share/man systemd-analyze verify "$units/wrenfold-publish.service" \
        "$units/wrenfold-publish.timer" 2>&1) || fail "systemd-analyze verify: $out"
    [ -z "$out" ] || fail "systemd-analyze verify: $out"
    ;;
completion)
    folder=$scratch/setups
    mkdir "$folder"
    : >"$folder/WFDefault.wfs"
    : >"$folder/My Site.wfs"
    : >"$folder/My Site.wfi"
    spaced="$scratch/my setups"
    mkdir "$spaced"
    : >"$spaced/Other Site.wfs"
    commands=$(cli_list --list-commands)
    options=$(cli_list --list-options)
    # Completes the words of $1 (the last one empty when it ends in a blank)
    # through the function that the script registers for wrenfold-cli, and
    # prints the offers sorted, each followed by a blank.
    offers() {
        bash -c '
            . "$1/share/bash-completion/completions/wrenfold-cli"
            registered=$(complete -p wrenfold-cli) || exit 1
            function=${registered#*-F }
            function=${function%% *}
            # The words as bash hands them to a completion: split at blanks
            # outside quotes and not after a backslash, quotes and
            # backslashes kept.
            COMP_WORDS=() word="" quote="" in_word=""
            for ((i = 0; i < ${#2}; i++)); do
                c=${2:i:1}
                if [[ -z $quote && $c == " " ]]; then
                    [[ -n $in_word ]] && COMP_WORDS+=("$word")
                    word="" in_word=""
                    continue
                fi
                in_word=1
                if [[ $c == "\\" && $quote != "'"'"'" ]]; then
                    word+=$c
                    ((i++))
                    c=${2:i:1}
                elif [[ $c == "\"" || $c == "'"'"'" ]]; then
                    if [[ -z $quote ]]; then quote=$c; elif [[ $quote == "$c" ]]; then quote=""; fi
                fi
                word+=$c
            done
            [[ -n $in_word ]] && COMP_WORDS+=("$word")
            [[ $2 == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_LINE=$2
            COMP_POINT=${#COMP_LINE}
            "$function" wrenfold-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
            ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | sort
        ' offer "$prefix" "$1" | tr '\n' ' '
    }
    expect() {
        got=$(offers "$1")
        [ "$got" = "$2" ] || fail "wrenfold-cli completes \"$1\" with \"$got\", not \"$2\""
    }
    expect "wrenfold-cli " "$commands"
    expect "wrenfold-cli --folder $folder " "$commands"
    expect "wrenfold-cli --" "$options"
    expect "wrenfold-cli pu" "publish "
    expect "wrenfold-cli help re" "release restore "
    expect "wrenfold-cli help release " ""
    expect "wrenfold-cli --folder $folder --setup " 'My\ Site WFDefault '
    expect "wrenfold-cli --folder $folder --setup M" 'My\ Site '
    # A name with a blank, however the part typed so far is quoted.
    expect "wrenfold-cli --folder $folder --setup My\\ S" 'My\ Site '
    expect "wrenfold-cli --folder $folder --setup \"My S" 'My\ Site '
    expect "wrenfold-cli --folder $folder --setup 'My S" 'My\ Site '
    expect "wrenfold-cli --folder $folder --setup My\\ Site" 'My\ Site '
    expect "wrenfold-cli --folder $folder --setup My\\ X" ''
    # A folder with a blank in its name.
    expect "wrenfold-cli --folder $(printf '%s' "$spaced" | sed 's/ /\\ /g') --setup " 'Other\ Site '
    expect "wrenfold-cli --folder \"$spaced\" --setup O" 'Other\ Site '
    expect "wrenfold-cli --setup WFDefault get " ""
    ;;
*)
    fail "unknown check $check"
    ;;
esac
