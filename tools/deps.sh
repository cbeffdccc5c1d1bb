#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libhidapi-dev libgtest-dev libgmock-dev
          libbenchmark-dev poppler-utils libssl-dev python3 umockdev libumockdev-dev gir1.2-umockdev-1.0
          libusb-1.0-0-dev fonts-liberation2 qt6-translations-l10n)
if [[ "${QV_FUZZ:-OFF}" == ON ]]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The access rule for the USB reader and the DS2490 USB 1-Wire adapter, on
# machines that run udev: installed only when no rule of that name is
# installed. An installed rule that differs from the shipped one (edited by
# an administrator, or masked by a link to /dev/null to withdraw the access)
# is left as it is; we say so and give the command that would replace it.
# Never fails the run: without root (or sudo without a password) it only says
# how to install the rule.
rule=70-quorivantel.rules
here="$(cd "$(dirname "$0")/.." && pwd)"
shipped="$here/resources/udev/$rule"
installed=""
for f in "/etc/udev/rules.d/$rule" "/lib/udev/rules.d/$rule"; do
    if [[ -e $f || -L $f ]]; then installed="$f"; break; fi
done
if [[ -n $installed ]]; then
    if ! cmp -s "$shipped" "$installed"; then
        echo "Note: the installed udev rule $installed differs from the shipped one and is left as it is."
        echo "      To replace it: sudo install -m 0644 '$shipped' /etc/udev/rules.d/ && sudo udevadm control --reload"
    fi
elif [[ -d /etc/udev/rules.d ]]; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo -n"
    if $sudo install -m 0644 "$shipped" /etc/udev/rules.d/ 2>/dev/null; then
        echo "Installed the udev rule for the USB reader and the DS2490 adapter: /etc/udev/rules.d/$rule"
        if command -v udevadm >/dev/null; then
            $sudo udevadm control --reload-rules 2>/dev/null || true
            # Only the two products (and their hidraw and interface children)
            # see the new rule; every other device is left alone.
            for dev in /sys/bus/usb/devices/*; do
                [[ -r $dev/idVendor && -r $dev/idProduct ]] || continue
                case "$(cat "$dev/idVendor"):$(cat "$dev/idProduct")" in
                03eb:2013 | 04fa:2490)
                    $sudo udevadm trigger --action=add --parent-match="$dev" 2>/dev/null || true ;;
                esac
            done
        fi
    else
        echo "Note: the udev rule for the USB reader and adapter is not installed; see README.md (Hardware)."
    fi
fi
