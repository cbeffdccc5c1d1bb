# The demo's program folder and per-user settings, as ./run.sh sets them up
# (the DemoStart tests set up theirs with it too). Sourced, not run:
#
#   . tools/demo-home.sh && demo_home DIR [--emulated]
#
# fills DIR from resources/ and exports QUORIVANTEL_HOME=DIR and
# XDG_CONFIG_HOME, so every choice the demo stores stays in DIR and the
# user's own settings are never read or written:
#   plain       DIR/config-plain  (the data-file demo: no emulation)
#   --emulated  DIR/config        (starts with emulation on)
# The two keep apart: an adapter chosen in the emulated demo is no real
# adapter for the plain one.
demo_home() {
    local dir="$1" mode="${2:-}" root f
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    mkdir -p "$dir"
    # Each file copied once: what the program changes there (the register)
    # stays, and the repository stays clean.
    for f in "$root"/resources/demo/* "$root"/resources/bitmaps/*.bmp "$root"/resources/samples/*.vqf; do
        [[ -e "$dir/$(basename "$f")" ]] || cp "$f" "$dir/"
    done
    export QUORIVANTEL_HOME="$dir"
    if [[ "$mode" == --emulated ]]; then
        export XDG_CONFIG_HOME="$dir/config"
        local ini="$XDG_CONFIG_HOME/VQ-21/TV/VQ-21/TV.ini"
        if [[ ! -e "$ini" ]]; then
            mkdir -p "$(dirname "$ini")"
            printf '[Emulation]\nEnabled=true\n' >"$ini"
        fi
    else
        export XDG_CONFIG_HOME="$dir/config-plain"
        mkdir -p "$XDG_CONFIG_HOME"
    fi
}
