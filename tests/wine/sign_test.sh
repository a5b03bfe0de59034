#!/usr/bin/env bash
# The optional signing step (windows/sign.sh) with a throwaway certificate:
# a signed program verifies against it, and without a certificate the file is
# left exactly as it was.
#   sign_test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sign="$here/../../windows/sign.sh"
build=$(readlink -f "$1")
work=$(mktemp -d /tmp/varimesh-sign-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
    -days 2 -subj "/CN=Varimesh test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null
printf 'secret' > "$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
    -passout file:"$work/password"

cp "$build/varimesh-cli.exe" "$work/unsigned.exe"
cp "$build/varimesh-cli.exe" "$work/signed.exe"
env -u VARIMESH_SIGN_PKCS12 "$sign" "$work/unsigned.exe"
check "without a certificate the file stays as it was" cmp -s "$build/varimesh-cli.exe" "$work/unsigned.exe"
VARIMESH_SIGN_PKCS12="$work/cert.pfx" VARIMESH_SIGN_PASSWORD_FILE="$work/password" \
    "$sign" "$work/signed.exe" 2>/dev/null
check "signed file verifies against the certificate" \
    bash -c 'osslsigncode verify -CAfile "$1" -in "$2" 2>&1 | grep -q "^Signature verification: ok"' _ \
    "$work/cert.pem" "$work/signed.exe"
check "signer is named" bash -c 'osslsigncode verify -CAfile "$1" -in "$2" 2>&1 | grep -q "CN=Varimesh test signing"' _ \
    "$work/cert.pem" "$work/signed.exe"
((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "signing: all checks passed"
