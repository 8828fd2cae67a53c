# Every command and option that vellcrest-cli and nqdb name in their usage text is in their manual
# page and their bash and zsh completion, and every page renders without warnings.
# Environment: SOURCE_DIR, MAN_DIR (built pages), CLI, NQDB.
set -u
passed=0
failed=0

check() {
    if [ "$2" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $1"
    fi
}

# The commands of a usage text: the first word of each indented line (after PREFIX) and each word
# after "| ", when it is not followed by a colon.
commands_of() {
    sed -n "s/^  $2\\([a-z][a-z-]*\\)\\( .*\\)\\{0,1\\}\$/\\1 \\2/p" "$1" | while read -r first rest; do
        case $first in *:) continue ;; esac
        [ "${rest#:}" = "$rest" ] && echo "$first"
        printf '%s\n' "$rest" | grep -o '| [a-z][a-z-]*' | cut -c3-
    done | sort -u
}

usage=$(mktemp)
trap 'rm -f "$usage"' EXIT

for program in vellcrest-cli nqdb; do
    if [ "$program" = nqdb ]; then
        "$NQDB" >/dev/null 2>"$usage"
        prefix='nqdb '
    else
        "$CLI" --help >"$usage" 2>/dev/null
        prefix=''
    fi
    page="$SOURCE_DIR/man/$program.1.scd"
    commands=$(commands_of "$usage" "$prefix")
    options=$(grep -o -- '--[a-z][a-z-]*' "$usage" | sort -u)
    check "$program: commands found in the usage text" "$([ -n "$commands" ]; echo $?)"
    check "$program: options found in the usage text" "$([ -n "$options" ]; echo $?)"
    for word in $commands $options; do
        grep -qF -- "*$word*" "$page"
        found=$?
        check "$program: $word is in ${page##*/}" $found
        for completion in "$SOURCE_DIR/completion/$program.bash" "$SOURCE_DIR/completion/_$program"; do
            grep -qE -- "(^|[^a-z-])$word([^a-z-]|\$)" "$completion"
            found=$?
            check "$program: $word is in ${completion##*/}" $found
        done
    done
done

for page in vellcrest vellcrest-cli nqdb; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$MAN_DIR/$page.1" 2>&1 >/dev/null)
    check "$page.1 renders without warnings: $warnings" "$([ -z "$warnings" ]; echo $?)"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
