# Loads the zsh completion of vellcrest-cli and nqdb into an interactive zsh on a pseudo-terminal,
# types command lines and a Tab, and records what the completion offered.
# Environment: SOURCE_DIR, CLI, NQDB (see CMakeLists.txt).
zmodload zsh/zpty || exit 1
work=$(mktemp -d)
trap 'zpty -d shell 2>/dev/null; rm -rf $work' EXIT
cd $work || exit 1
touch image.bin image.hex notes.txt
# The emulated programmer offers three devices to the --device completion.
print -r -- $'[programmer]\ndevices = 3' >sim.ini
export CH341SIM_CONFIG=$work/sim.ini
mkdir bin
ln -s $CLI bin/vellcrest-cli
ln -s $NQDB bin/nqdb

zpty shell zsh -f -i || exit 1
zpty -w shell "PS1='' PROMPT='' RPROMPT=''; PATH=$work/bin:\$PATH; fpath=($SOURCE_DIR/completion \$fpath)"
zpty -w shell "autoload -Uz compinit && compinit -u -D"
zpty -w shell "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no"
# Every match the completion adds is written to offered.txt.
zpty -w shell 'compadd() { if [[ " $* " == *" -"[OAD]* ]]; then builtin compadd "$@"; return; fi; local -a hits; builtin compadd -A hits "$@"; print -rl -- $hits >>'$work'/offered.txt; builtin compadd "$@"; }'

integer passed=0 failed=0
integer round=0
# Everything above has run once the shell prints this.
zpty -w shell 'print -r -- set-$(( 1 ))-up'
zpty -r shell setup '*set-1-up*' || exit 1

# offered LINE: the matches a Tab after LINE adds, sorted, one a line.
offered() {
    : >$work/offered.txt
    round+=1
    zpty -w -n shell "$1"$'\t'
    zpty -w shell $'\C-u'"print -r -- done-\$(( $round * 1 ))"
    local out
    zpty -r shell out "*done-$round*" || return 1
    sort -u $work/offered.txt
}

# zsh cuts a completion short when the next input is already waiting, which a busy machine can cause
# here; a wrong answer is asked again twice before it counts, and a real fault fails every time.
expect() {
    local got attempt
    for attempt in 1 2 3; do
        got=$(offered $1)
        [[ $got == $2 ]] && break
    done
    if [[ $got == $2 ]]; then
        passed+=1
    else
        failed+=1
        print -r -- "FAIL zsh: $1"$'\n'"  expected: ${2//$'\n'/ }"$'\n'"  got:      ${got//$'\n'/ }"
    fi
}

expect 'vellcrest-cli ' $'auto\nblank\nchecksum\ncompare\nconvert\ndetect\ndevices\nerase\ninfo\nlist\nread\nsearch\nselftest\nsr\nstatus\nunprotect\nverify\nwrite'
expect 'vellcrest-cli --family ' $'24\n25\n25e\n93'
expect 'vellcrest-cli erase --chip W25Q64F' $'W25Q64FV\nW25Q64FW'
expect 'vellcrest-cli --family 24 erase --chip 24C01' '24C01'
expect 'vellcrest-cli --family 25 erase --chip 24C01' ''
expect 'vellcrest-cli list --manufacturer Winb' 'Winbond'
expect 'vellcrest-cli write imag' $'image.bin\nimage.hex'
expect 'vellcrest-cli info W25Q80BV' 'W25Q80BV'
expect 'vellcrest-cli --driver CH' 'CH341SIM.DLL'
expect 'vellcrest-cli auto image.bin --steps erase,' $'blank\nprogram\nsmart\nverify'
expect 'vellcrest-cli erase --no' '--no-verify'
expect 'vellcrest-cli --driver CH341SIM.DLL status --device ' $'0\n1\n2'
expect 'nqdb ' $'add-table\ncreate\ndelete\ndump\nimport\ninfo\ntables\nupdate'
expect 'nqdb create new.db --encrypt ' $'Blowfish\nGost\nTwofish'

$NQDB create parts.db >/dev/null && $NQDB add-table parts.db Parts --field Name:String:16 >/dev/null || exit 1
$NQDB add-table parts.db Prices --field Name:String:16 >/dev/null || exit 1
expect 'nqdb dump parts.db ' $'Parts\nPrices'
expect 'nqdb add-table parts.db ' ''

print "$passed passed, $failed failed"
((failed == 0))
