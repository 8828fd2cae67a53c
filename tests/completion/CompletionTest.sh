# Sources the bash completion of vellcrest-cli and nqdb and asks it what it offers for command lines
# typed so far. Environment: SOURCE_DIR, CLI, NQDB, CHIPDB_BUILD (see CMakeLists.txt).
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# shellcheck source=/dev/null
. "$SOURCE_DIR/completion/vellcrest-cli.bash" || exit 1
# shellcheck source=/dev/null
. "$SOURCE_DIR/completion/nqdb.bash" || exit 1

passed=0
failed=0

# complete FUNCTION WORD...: the words of the line, the last one being completed.
complete_words() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" 2>/dev/null
}

offered() {
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect WHAT "EXPECTED LINES": the completions, sorted, are exactly these.
expect() {
    local got
    got=$(offered)
    if [ "$got" = "$2" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$(echo "$2" | tr '\n' ' ')" \
            "$(echo "$got" | tr '\n' ' ')"
    fi
}

# expect_some WHAT ITEM...: each item is among the completions.
expect_some() {
    local what=$1 item got
    shift
    got=$(offered)
    for item in "$@"; do
        if printf '%s\n' "$got" | grep -qxF -- "$item"; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
            printf 'FAIL %s: %s not offered; got: %s\n' "$what" "$item" "$(echo "$got" | tr '\n' ' ')"
        fi
    done
}

# A chip database of our own, with a name that holds a space and one chip name in two families'
# worth of makers.
head -1 "$SOURCE_DIR/data/spi_nor.csv" >spi.csv
grep -E '^(Winbond,W25Q80BV|Winbond,W25Q64FV|Macronix,MX25L8005|ST,M25P20),' \
    "$SOURCE_DIR/data/spi_nor.csv" >>spi.csv
grep -E '^ST,M25P20,' "$SOURCE_DIR/data/spi_nor.csv" | sed 's/^ST,M25P20,/ST,M25P20 (old),/' >>spi.csv
head -1 "$SOURCE_DIR/data/i2c_eeprom.csv" >eeprom.csv
grep -E '^Generic,24C0[12],' "$SOURCE_DIR/data/i2c_eeprom.csv" >>eeprom.csv
"$CHIPDB_BUILD" --spi spi.csv --eeprom eeprom.csv --output chips.dat >/dev/null || exit 1
touch image.bin image.hex notes.txt
mkdir folder

# --- vellcrest-cli
complete_words _vellcrest_cli "$CLI" ""
expect "commands" "auto
blank
checksum
compare
convert
detect
devices
erase
info
list
read
search
selftest
sr
status
unprotect
verify
write"
complete_words _vellcrest_cli "$CLI" --db chips.dat "e"
expect "commands after a global option" "erase"
complete_words _vellcrest_cli "$CLI" read image.bin --f
expect "options" "--family
--fast-read
--fill
--force"
complete_words _vellcrest_cli "$CLI" --db chips.dat read image.bin --chip ""
expect "chip names from the database of --db" "24C01
24C02
M25P20
M25P20\\ \\(old\\)
MX25L8005
W25Q64FV
W25Q80BV"
complete_words _vellcrest_cli "$CLI" --db chips.dat erase --chip w25q
expect "chip names ignoring letter case" "W25Q64FV
W25Q80BV"
complete_words _vellcrest_cli "$CLI" --db chips.dat --family 24 erase --chip ""
expect "chip names of --family" "24C01
24C02"
complete_words _vellcrest_cli "$CLI" erase --manufacturer ST --db chips.dat --chip M
expect "chip names of --manufacturer, --db after it" "M25P20
M25P20\\ \\(old\\)"
complete_words _vellcrest_cli "$CLI" --db chips.dat info "M25P20\\ ("
expect "info completes a name with a space" "M25P20\\ \\(old\\)"
complete_words _vellcrest_cli "$CLI" --db chips.dat list --manufacturer ""
expect "manufacturers" "Generic
Macronix
ST
Winbond"
complete_words _vellcrest_cli "$CLI" --db missing.dat erase --chip ""
expect "a database that cannot be opened offers nothing" ""
complete_words _vellcrest_cli "$CLI" erase --chip W25Q64
expect_some "chip names from the shipped database" W25Q64FV
complete_words _vellcrest_cli "$CLI" --family ""
expect "families" "24
25
25e
93"
complete_words _vellcrest_cli "$CLI" read image.bin --org ""
expect "word sizes of --org" "16
8"
complete_words _vellcrest_cli "$CLI" read image.bin --o
expect "--org among the options" "--org"
complete_words _vellcrest_cli "$CLI" --lang ""
expect "languages" "1033
1049
2052"
complete_words _vellcrest_cli "$CLI" --driver C
expect "drivers" "CH341SIM.DLL"
complete_words _vellcrest_cli "$CLI" auto image.bin --steps erase,b
expect "the next step of --steps" "erase,blank"
complete_words _vellcrest_cli "$CLI" auto image.bin --steps erase,blank,
expect "steps not given yet" "erase,blank,program
erase,blank,smart
erase,blank,verify"
complete_words _vellcrest_cli "$CLI" write "image"
expect "file names" "image.bin
image.hex"
complete_words _vellcrest_cli "$CLI" convert image.bin ""
expect_some "file names of convert" image.bin notes.txt folder
complete_words _vellcrest_cli "$CLI" erase ""
expect "erase takes no file" ""

printf '[programmer]\ndevices = 3\n' >sim.ini
CH341SIM_CONFIG="$work/sim.ini" complete_words _vellcrest_cli "$CLI" --driver CH341SIM.DLL read image.bin --device ""
expect "device indices of the programmers present" "0
1
2"

# --- nqdb
complete_words _nqdb "$NQDB" ""
expect "nqdb commands" "add-table
create
delete
dump
import
info
tables
update"
complete_words _nqdb "$NQDB" dump chips
expect "nqdb database file" "chips.dat"
"$NQDB" create parts.db >/dev/null &&
    "$NQDB" add-table parts.db Parts --field Name:String:16 >/dev/null &&
    "$NQDB" add-table parts.db Prices --field Name:String:16 >/dev/null || exit 1
complete_words _nqdb "$NQDB" dump parts.db ""
expect "nqdb table names of the file" "Parts
Prices"
complete_words _nqdb "$NQDB" update --filter "Name='x'" parts.db Pa
expect "nqdb table names after an option" "Parts"
complete_words _nqdb "$NQDB" import parts.db Parts "n"
expect "nqdb rows file" "notes.txt"
complete_words _nqdb "$NQDB" create new.db --encrypt ""
expect "nqdb ciphers" "Blowfish
Gost
Twofish"
complete_words _nqdb "$NQDB" dump parts.db Parts --no
expect "nqdb options of dump" "--nocase
--nopartial"
complete_words _nqdb "$NQDB" create new.db --
expect "nqdb options of create" "--compress
--encrypt
--mode
--password"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
