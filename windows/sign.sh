#!/usr/bin/env bash
# Signs a Windows program, installer or MSI in place (Authenticode, with
# osslsigncode) when a code-signing certificate is given; without one the file
# stays unsigned and this does nothing:
#   VARIMESH_SIGN_PKCS12=cert.pfx [VARIMESH_SIGN_PASSWORD_FILE=pass.txt]
#   [VARIMESH_SIGN_TIMESTAMP=http://timestamp.example] sign.sh FILE
# A time stamp keeps the signature valid after the certificate expires; it
# needs the time-stamp server to be reachable from the build machine.
set -euo pipefail
file=$1
[[ -n ${VARIMESH_SIGN_PKCS12:-} ]] || exit 0
args=(sign -pkcs12 "$VARIMESH_SIGN_PKCS12" -h sha256 -n Varimesh)
[[ -n ${VARIMESH_SIGN_PASSWORD_FILE:-} ]] && args+=(-readpass "$VARIMESH_SIGN_PASSWORD_FILE")
[[ -n ${VARIMESH_SIGN_TIMESTAMP:-} ]] && args+=(-ts "$VARIMESH_SIGN_TIMESTAMP")
rm -f "$file.signed"
osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >&2
mv -f "$file.signed" "$file"
echo "sign: signed $file" >&2
