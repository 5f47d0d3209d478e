#!/usr/bin/env bash
# Fails when code outside the instrument stage can include one of its headers. The layers run one
# way: the instrument stage (src/instrument) uses the engine and the frame, never the reverse;
# the engine and the frame reach the stage only through InstrumentStage, which Kelvara Studio's
# entry point hands over. That entry point is the one file outside the stage that names it.
#
# The compiler looks for an included file in the including file's own folder (quoted includes
# only) and in every include folder of the file's target. The check reads every text file below
# the source folder but the stage and the entry point, whatever its name ends in (files holding a
# NUL byte count as binary and are skipped), and in them every line that is an #include, an
# #include_next or an #import (also written "%:" for "#"). It fails
# - when such a line's operand is not a literal <...> or "..." name (a computed include,
#   "#include H"): the check cannot follow it;
# - when a literal name leads into the stage from the file's own folder, from the source folder
#   or from any include folder of the given targets, however it is spelt ("instrument/X.h",
#   <instrument/X.h>, "../instrument/X.h", "../X.h" from a folder inside the stage, an absolute
#   path), with any "." and ".." on the way and through any symbolic link below the source folder,
#   as the file system follows them;
# - when a symbolic link below the source folder, outside the stage, points into the stage: by
#   its own name, the stage's files are included without naming it;
# - when an include folder of the given targets (the core and everything the Midi Effect links)
#   lies in the stage: through it, JUCE's code or the core's reaches the stage without naming it.
# The include folders come from the build's compile commands (compile_commands.json, which CMake
# writes), so that they are the ones the compiler is given, from every target property, option or
# flag that adds one. Folders are taken as the file system finds them (symbolic links followed).
#
# It does not see what the preprocessor gets in other ways: a header forced on the command line
# (-include, -imacros), includes in files outside the source folder (a symbolic link that leads
# out is not followed to read them), a directive that a backslash splits before its name or a
# comment interrupts there, a copy (or a hard link) of a stage file kept outside it. What holds
# the boundary is the binary check on the Midi Effect (scripts/check-midi-effect-binary.sh); this
# one finds a wrong include early and names its line.
#
# Exit code 1: something reaches the stage (or cannot be followed). Exit code 2: the check could
# not look (no compile command of a target, a command or a file it cannot read).
#
# usage: scripts/check-instrument-includes.sh SOURCE_DIR COMPILE_COMMANDS TARGET...
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 SOURCE_DIR COMPILE_COMMANDS TARGET..." >&2
    exit 2
fi

source_dir=$1
compile_commands=$2
shift 2

if [ ! -r "$compile_commands" ] || [ ! -d "$source_dir" ]; then
    echo "cannot read $compile_commands or $source_dir" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The include folders of the targets' compile commands. CMake writes one key a line; each command
# is a shell command line inside a JSON string. Prints "T<tab>target" for each command of a target,
# "F<tab>target<tab>folder" for each include folder, "R<tab>target" for a command that reads
# options from a response file and "U<tab>target" for one that cannot be split into words.
awk -v targets="$*" '
    function jsonValue (line,    start, text, out, at, c)
    {
        start = index (line, ":")
        text = substr (line, start + 1)
        sub (/^[ \t]*"/, "", text)
        sub (/"[ \t]*,?[ \t]*$/, "", text)

        out = ""
        while ((at = index (text, "\\")) > 0)
        {
            out = out substr (text, 1, at - 1)
            c = substr (text, at + 1, 1)
            if (c == "n") c = "\n"
            else if (c == "t") c = "\t"
            out = out c
            text = substr (text, at + 2)
        }
        return out text
    }

    # Splits a command line into words as a POSIX shell does (the quoting CMake writes); -1 when
    # a quote is left open.
    function shellWords (s, words,    n, word, inWord, c, m)
    {
        n = 0
        word = ""
        inWord = 0
        while (s != "")
        {
            c = substr (s, 1, 1)
            if (c == " " || c == "\t")
            {
                if (inWord)
                {
                    words[++n] = word
                    word = ""
                    inWord = 0
                }
                match (s, /^[ \t]+/)
                s = substr (s, RLENGTH + 1)
                continue
            }

            inWord = 1
            if (c == "\047")
            {
                m = index (substr (s, 2), "\047")
                if (m == 0)
                    return -1
                word = word substr (s, 2, m - 1)
                s = substr (s, m + 2)
            }
            else if (c == "\"")
            {
                s = substr (s, 2)
                for (;;)
                {
                    if (! match (s, /["\\]/))
                        return -1
                    word = word substr (s, 1, RSTART - 1)
                    c = substr (s, RSTART, 1)
                    if (c == "\"")
                    {
                        s = substr (s, RSTART + 1)
                        break
                    }
                    c = substr (s, RSTART + 1, 1)
                    word = word ((c == "\\" || c == "\"" || c == "$" || c == "`") ? c : "\\" c)
                    s = substr (s, RSTART + 2)
                }
            }
            else if (c == "\\")
            {
                word = word substr (s, 2, 1)
                s = substr (s, 3)
            }
            else
            {
                match (s, /^[^ \t\047"\\]+/)
                word = word substr (s, 1, RLENGTH)
                s = substr (s, RLENGTH + 1)
            }
        }
        if (inWord)
            words[++n] = word
        return n
    }

    # The target whose object file this is: CMake builds it in ".../CMakeFiles/<target>.dir/".
    function targetOf (object,    name)
    {
        if (! match (object, /(^|[\/ \t"\047])CMakeFiles\/[^\/]+\.dir\//))
            return ""
        name = substr (object, RSTART, RLENGTH)
        sub (/^[^C]?CMakeFiles\//, "", name)
        sub (/\.dir\/$/, "", name)
        return name
    }

    function mentionsWantedTarget (text,    name)
    {
        for (name in wanted)
            if (index (text, "CMakeFiles/" name ".dir/") > 0)
                return 1
        return 0
    }

    function folderOption (word)
    {
        if (word == "-I" || word == "-isystem" || word == "-iquote" || word == "-idirafter")
            return "next"
        if (word ~ /^-I./)
            return substr (word, 3)
        if (word ~ /^-isystem./)
            return substr (word, 9)
        if (word ~ /^-iquote./)
            return substr (word, 8)
        if (word ~ /^-idirafter./)
            return substr (word, 11)
        return ""
    }

    function report (    count, words, i, target, folder)
    {
        if (command == "" || ! mentionsWantedTarget (command))
            return
        count = shellWords (command, words)
        if (count < 0)
        {
            # Its words are unknown; its object file is the first file the command names
            # in a target folder.
            target = targetOf (command)
            if (target in wanted)
                print "T\t" target "\nU\t" target
            return
        }
        target = ""
        for (i = 1; i < count; ++i)
            if (words[i] == "-o")
                target = targetOf (words[i + 1])
        if (! (target in wanted))
            return
        print "T\t" target
        for (i = 1; i <= count; ++i)
        {
            if (substr (words[i], 1, 1) == "@")
                print "R\t" target
            folder = folderOption (words[i])
            if (folder == "next")
                folder = words[++i]
            if (folder == "")
                continue
            if (substr (folder, 1, 1) != "/")
                folder = directory "/" folder
            print "F\t" target "\t" folder
        }
    }

    BEGIN {
        count = split (targets, names, " ")
        for (i = 1; i <= count; ++i)
            wanted[names[i]] = 1
    }
    /^[ \t]*"directory"[ \t]*:/ { directory = jsonValue($0) }
    /^[ \t]*"command"[ \t]*:/   { command = jsonValue($0) }
    /^[ \t]*},?[ \t]*$/         { report(); directory = ""; command = "" }
' "$compile_commands" > "$work/commands"

for target in "$@"; do
    if ! grep -qxF "T	$target" "$work/commands"; then
        echo "$compile_commands has no compile command of $target" >&2
        exit 2
    fi
done

unreadable=$(awk -F'\t' '$1 == "R" || $1 == "U" { print $2 }' "$work/commands" | sort -u)
if [ -n "$unreadable" ]; then
    echo "cannot read every include folder of: $unreadable (a response file or an open quote)" >&2
    exit 2
fi

cd "$source_dir"
root=$(pwd -P)
stage="$root/instrument"

# "folder<tab>target", each folder as the file system finds it.
awk -F'\t' '$1 == "F" { print $3 "\t" $2 }' "$work/commands" | sort -u \
    | while IFS=$'\t' read -r folder target; do
          printf '%s\t%s\n' "$(realpath -m -- "$folder")" "$target"
      done | sort -u > "$work/folders"

folders_in_stage=$(awk -F'\t' -v stage="$stage" '$1 == stage || index ($1, stage "/") == 1 { print $2 ": " $1 }' "$work/folders")

# The source folder, which the project includes from, counts as an include folder in any case.
{ echo "$root"; cut -f1 "$work/folders"; } | sort -u > "$work/search"
find "$stage" > "$work/stage-files" 2> /dev/null || true

# The symbolic links below the source folder outside the stage, "link<tab>where it leads" (both
# absolute). Includes are followed through them as the file system does; a link that leads into
# the stage is wrong in itself.
if ! find . -path ./instrument -prune -o -type l -print > "$work/link-names"; then
    echo "cannot read every folder below $source_dir" >&2
    exit 2
fi
while IFS= read -r link; do
    printf '%s\t%s\n' "$root/${link#./}" "$(realpath -m -- "$link")"
done < "$work/link-names" > "$work/links"

links_into_stage=$(awk -F'\t' -v root="$root" -v stage="$stage" '
    $2 == stage || index ($2, stage "/") == 1 { print "." substr ($1, length (root) + 1) " -> " $2 }
' "$work/links")

# Every include line of every text file, whatever its name (in the C locale, so that only a NUL
# byte makes a file binary, not a byte that is not UTF-8).
code=0
LC_ALL=C grep -rnIE '^[[:space:]]*(#|%:)[[:space:]]*(include_next|include|import)([^[:alnum:]_]|$)' . \
    > "$work/includes" || code=$?
if [ "$code" -gt 1 ]; then
    echo "cannot read every file below $source_dir" >&2
    exit 2
fi

offenders=$(awk -v root="$root" -v stage="$stage" -v search="$work/search" -v stageFiles="$work/stage-files" \
                -v linkList="$work/links" '
                # The path with "." and ".." worked out and the symbolic links below the source
                # folder followed, in order, as the file system does; above "/" stays "/".
                function resolved (path,    count, parts, prefix, i, depth, steps, step, j)
                {
                    count = split (path, parts, "/")
                    depth = 0
                    prefix[0] = ""
                    for (i = 1; i <= count; ++i)
                    {
                        if (parts[i] == "" || parts[i] == ".")
                            continue
                        if (parts[i] == "..")
                        {
                            if (depth > 0)
                                --depth
                            continue
                        }
                        prefix[depth + 1] = prefix[depth] "/" parts[i]
                        ++depth
                        if (prefix[depth] in links)
                        {
                            steps = split (links[prefix[depth]], step, "/")
                            depth = 0
                            for (j = 1; j <= steps; ++j)
                                if (step[j] != "")
                                {
                                    prefix[depth + 1] = prefix[depth] "/" step[j]
                                    ++depth
                                }
                        }
                    }
                    return prefix[depth]
                }

                function inStage (path)
                {
                    return path == stage || index (path, stage "/") == 1
                }

                # Where the include leads into the stage from ("" when it does not). From a folder
                # outside the stage, a spelling that leads in is wrong whether or not the file is
                # there yet. From a folder inside it, every name leads in (that folder is wrong in
                # itself and reported as such): what counts there is the file the compiler finds.
                function wayIn (target, folder, quoted,    i, path)
                {
                    if (substr (target, 1, 1) == "/")
                        return inStage (resolved (target)) ? "its absolute path" : ""
                    if (quoted && inStage (resolved (root "/" folder "/" target)))
                        return "its own folder"
                    for (i = 1; i <= searchCount; ++i)
                    {
                        path = resolved (searchFolders[i] "/" target)
                        if (inStage (path) && (! inStage (searchFolders[i]) || path in present))
                            return searchFolders[i]
                    }
                    return ""
                }

                BEGIN {
                    searchCount = 0
                    while ((getline line < search) > 0)
                        searchFolders[++searchCount] = line
                    while ((getline line < stageFiles) > 0)
                        present[line] = 1
                    while ((getline line < linkList) > 0)
                    {
                        at = index (line, "\t")
                        links[substr (line, 1, at - 1)] = substr (line, at + 1)
                    }
                }

                {
                    file = $0
                    sub (/:.*/, "", file)
                    rest = substr ($0, length (file) + 2)
                    number = rest
                    sub (/:.*/, "", number)
                    text = substr (rest, length (number) + 2)

                    if (index (file, "./instrument/") == 1 || file == "./editions/MainKelvaraStudio.cpp")
                        next

                    # Only a literal name can be followed; "#include H" takes whatever H holds.
                    operand = text
                    sub (/^[[:space:]]*(#|%:)[[:space:]]*(include_next|include|import)[[:space:]]*/, "", operand)
                    if (! match (operand, /^(<[^<>]*>|"[^"]*")/))
                    {
                        print file ":" number ":" text "    (a computed include the check cannot follow)"
                        next
                    }

                    target = substr (operand, 2, RLENGTH - 2)
                    folder = file
                    sub (/\/[^\/]*$/, "", folder)
                    from = wayIn (target, folder, substr (operand, 1, 1) == "\"")

                    if (from != "")
                        print file ":" number ":" text "    (from " from ")"
                }' "$work/includes")

if [ -n "$folders_in_stage" ]; then
    echo "These include folders lie in the instrument stage (target: folder):"
    echo "$folders_in_stage" | sed 's/^/    /'
fi

if [ -n "$links_into_stage" ]; then
    echo "These symbolic links outside the instrument stage lead into it:"
    echo "$links_into_stage" | sed 's/^/    /'
fi

if [ -n "$offenders" ]; then
    echo "These files outside the instrument stage include its headers:"
    echo "$offenders" | sed 's/^/    /'
fi

if [ -n "$folders_in_stage" ] || [ -n "$links_into_stage" ] || [ -n "$offenders" ]; then
    exit 1
fi

echo "Only the instrument stage and Kelvara Studio's entry point include the stage's headers" \
     "($(wc -l < "$work/search") include folders of $# targets)"
