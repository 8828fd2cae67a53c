# bash completion for nqdb: commands, options, their values, table names of the database file on the
# line (asked from the same nqdb) and file names.

_nqdb() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local value_options="--password --encrypt --mode --field --index --filter --set"
    local command=${COMP_WORDS[1]}
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "create add-table info tables dump import delete update" -- "$cur"))
        return
    fi

    case $prev in
    --encrypt)
        COMPREPLY=($(compgen -W "Blowfish Twofish Gost" -- "$cur"))
        return
        ;;
    --mode)
        COMPREPLY=($(compgen -W "0 1 2 3 4" -- "$cur"))
        return
        ;;
    --password | --field | --index | --filter | --set)
        return
        ;;
    esac

    # The positional words so far: FILE, TABLE, ROWS.csv.
    local -a positional=()
    local i
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [[ " $value_options " == *" ${COMP_WORDS[i]} "* ]]; then
            ((i++))
        elif [[ ${COMP_WORDS[i]} != -* ]]; then
            positional+=("${COMP_WORDS[i]}")
        fi
    done

    if [[ $cur == -* ]]; then
        local options=
        case $command in
        create) options="--password --encrypt --mode --compress" ;;
        add-table) options="--field --index" ;;
        dump) options="--password --index --filter --nocase --nopartial" ;;
        import) options="--password" ;;
        delete) options="--filter --password --nocase --nopartial" ;;
        update) options="--filter --set --password --nocase --nopartial" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case ${#positional[@]} in
    0)
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        ;;
    1)
        case $command in
        dump | import | delete | update)
            local file=${positional[0]//\\/}
            file=${file/#\~/$HOME}
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$("${COMP_WORDS[0]}" tables "$file" 2>/dev/null)" -- "$cur"))
            ;;
        esac
        ;;
    2)
        if [[ $command == import ]]; then
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        ;;
    esac
}

complete -F _nqdb nqdb
