# Shared by scripts/run and scripts/test: install what is missing, then configure and build.

ORBILUX_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libcurl4-openssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libinih-dev
    python3 python3-pyftpdlib xvfb libxml2-utils
)

# ensure_packages [EXTRA...]: the packages above and the extra ones a script needs.
ensure_packages() {
    local missing=()
    local package
    for package in "${ORBILUX_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
        "${sudo[@]}" apt-get update
        "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$(nproc)"
}
