# bash completion for vellcrest-cli: commands, options, their values, chip and manufacturer names from
# the chip database (asked from the same vellcrest-cli, with the --db of the line) and file names.

# Adds the lines of $1 that start with $2 (letter case ignored, as the program ignores it for chip and
# manufacturer names) to COMPREPLY, quoted for the command line.
_vellcrest_add_matches() {
    local line
    local restore_case
    restore_case=$(shopt -p nocasematch)
    shopt -s nocasematch
    while IFS= read -r line; do
        [[ -n $line && $line == "$2"* ]] && COMPREPLY+=("$(printf '%q' "$line")")
    done <<<"$1"
    eval "$restore_case"
}

# The word being completed as the program will see it: without the backslashes that quote it.
_vellcrest_dequote() {
    local word=$1
    word=${word//\\/}
    word=${word#[\'\"]}
    printf '%s' "$word"
}

_vellcrest_complete_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY+=($(compgen -f -- "$1"))
}

_vellcrest_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local commands="list info search status devices detect read write verify erase blank auto convert checksum compare selftest sr unprotect"
    local value_options="--driver --db --lang --chip --manufacturer --family --steps --size --fill --range --org --write --device"
    local flag_options="--no-verify --fast-read --aai --force --json --quiet --verbose --help --version --smart --unprotect --reprotect --lock-permanently"

    # What the line holds so far: the command, the database and the chip filters.
    local command= db= family= maker= i word
    local -a db_args=() driver_args=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --db) db=$(_vellcrest_dequote "${COMP_WORDS[i + 1]}") ;;
        --family) family=${COMP_WORDS[i + 1]} ;;
        --manufacturer) maker=$(_vellcrest_dequote "${COMP_WORDS[i + 1]}") ;;
        --driver) driver_args=(--driver "$(_vellcrest_dequote "${COMP_WORDS[i + 1]}")") ;;
        esac
        if [[ " $value_options " == *" $word "* ]]; then
            ((i++))
        elif [[ $word != -* && -z $command ]]; then
            command=$word
        fi
    done
    [[ -n $db ]] && db_args=(--db "$db")
    local program=${COMP_WORDS[0]}
    local word_now
    word_now=$(_vellcrest_dequote "$cur")

    case $prev in
    --driver)
        COMPREPLY=($(compgen -W "USBIOX.DLL CH341SIM.DLL" -- "$cur"))
        _vellcrest_complete_files "$cur"
        return
        ;;
    --db)
        _vellcrest_complete_files "$cur"
        return
        ;;
    --lang)
        COMPREPLY=($(compgen -W "1033 1049 2052" -- "$cur"))
        return
        ;;
    --family)
        COMPREPLY=($(compgen -W "24 25 25e 93" -- "$cur"))
        return
        ;;
    --org)
        COMPREPLY=($(compgen -W "8 16" -- "$cur"))
        return
        ;;
    --device)
        # The device indices of the programmers present, asked from the driver of the line.
        COMPREPLY=($(compgen -W "$("$program" "${driver_args[@]}" devices 2>/dev/null | cut -f1)" -- "$cur"))
        return
        ;;
    --chip)
        local -a filters=()
        [[ -n $family ]] && filters+=(--family "$family")
        [[ -n $maker ]] && filters+=(--manufacturer "$maker")
        _vellcrest_add_matches "$("$program" "${db_args[@]}" list "${filters[@]}" 2>/dev/null | cut -f3)" \
            "$word_now"
        return
        ;;
    --manufacturer)
        _vellcrest_add_matches "$("$program" "${db_args[@]}" list 2>/dev/null | cut -f2 | sort -u)" \
            "$word_now"
        return
        ;;
    --steps)
        # A comma-separated list: complete the step after the last comma.
        local done_steps=${cur%"${cur##*,}"} step
        for step in erase blank program smart verify; do
            [[ ,$done_steps != *",$step,"* && $done_steps$step == "$cur"* ]] && COMPREPLY+=("$done_steps$step")
        done
        compopt -o nospace 2>/dev/null
        return
        ;;
    --size | --fill | --range)
        return
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$value_options $flag_options" -- "$cur"))
        return
    fi
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    case $command in
    info)
        _vellcrest_add_matches "$("$program" "${db_args[@]}" list 2>/dev/null | cut -f3)" "$word_now"
        ;;
    read | write | verify | auto | convert | checksum | compare)
        _vellcrest_complete_files "$cur"
        ;;
    esac
}

complete -F _vellcrest_cli vellcrest-cli
