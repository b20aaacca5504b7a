# shellcheck shell=sh
# Whether a test may install the Debian package on this machine and remove it
# again. That changes /usr and holds dpkg's lock, and on a machine of a user's
# own it could take away the gravimorph they installed, so it is done only on
# CI (CI set, as CI services set it) or when GRAVIMORPH_TEST_INSTALL=1 asks for
# it, only as root, and never over a gravimorph that was there before.
# GRAVIMORPH_TEST_INSTALL=0 forbids it even on CI.

# Succeeds when a gravimorph package is installed on this machine.
gravimorph_installed() {
  dpkg-query -W -f='${Status}' gravimorph 2>/dev/null | grep -q 'ok installed'
}

# Prints why installing is not allowed, with what would allow it, or nothing
# when it is.
package_install_refusal() {
  case ${GRAVIMORPH_TEST_INSTALL:-} in
    1) ;;
    0)
      echo "GRAVIMORPH_TEST_INSTALL is 0"
      return ;;
    *)
      case ${CI:-} in
        "" | false | 0)
          echo "not on CI; GRAVIMORPH_TEST_INSTALL=1, as root, allows it on a machine you can spare"
          return ;;
      esac ;;
  esac
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root; it needs root as well"
  elif ! command -v apt >/dev/null; then
    echo "apt is not installed"
  elif gravimorph_installed; then
    echo "a gravimorph package was installed before the tests, and is left as it was"
  fi
}
