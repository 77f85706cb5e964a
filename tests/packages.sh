# The Debian packages of each purpose, sourced by tests/run-all and .ci/run.
# docs/building-and-testing.md names the same packages for other systems.

# To build the tools: their quick start needs nothing else.
BUILD_PACKAGES=(cmake g++ make)
# What the release test suite needs beyond the build: GoogleTest and Google
# Benchmark, xxd for the peer check, GNU time for the check's benchmark,
# man-db for the manual pages, dpkg-dev, file and lintian for the Debian
# package, cairo for the PDF listing and the fonts its faces are chosen
# from, libfec for the pages' parity lines, tesseract, poppler and
# imagemagick for reading it back, the libraries of tesseract, leptonica and
# poppler's C++ library for velkscan, libedit for velktype's line editing
# and python3 to drive it in a pseudo-terminal.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xxd time man-db dpkg-dev file lintian
    libcairo2-dev pkg-config fonts-liberation fonts-dejavu-core libfec-dev tesseract-ocr tesseract-ocr-eng
    poppler-utils imagemagick fonts-ocr-b libtesseract-dev libleptonica-dev libpoppler-cpp-dev libedit-dev python3)
# The static checks of CI.
STATIC_CHECK_PACKAGES=(clang-format clang-tidy cppcheck)
# The 32-bit Windows build and Wine to test it; wine32 needs the i386
# architecture.
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix wine wine32:i386)
# The fuzz targets are built with clang's libFuzzer.
FUZZ_PACKAGES=(clang-14)

# Prints those of the named packages that are not installed, one a line.
missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qx 'install ok installed' || echo "$package"
    done
}
