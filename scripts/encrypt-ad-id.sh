#!/usr/bin/env bash
# Encrypts an ad unit identifier for the build settings (data/game_skins.json, with didEncryptAdIDs true).
# The key and iv are 48 bytes of PBKDF2-HMAC-SHA1 (1000 iterations) from the 8-character password and the
# 12-byte salt of the settings; the identifier is encrypted as UTF-16LE text with AES-256-CBC and printed
# in Base64. The game reverses exactly these steps.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: encrypt-ad-id.sh [--key PASSWORD] [--salt HEX] [--settings FILE] IDENTIFIER

  --key PASSWORD   the 8-character password (default: "adsDecryptKey" of the settings file)
  --salt HEX       the 12-byte salt as 24 hex digits (default: "adsDecryptSalt" of the settings file)
  --settings FILE  the settings file to read the defaults from (default: data/game_skins.json)
Prints the Base64 text to put in place of IDENTIFIER.
TEXT
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
settings="$here/../data/game_skins.json"
key=""
salt=""
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key="${2-}"; shift 2 ;;
    --salt) salt="${2-}"; shift 2 ;;
    --settings) settings="${2-}"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    -*) echo "unknown option: $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { usage >&2; exit 2; }
identifier="$1"

# The settings keep each of the two values on its own line as "name": "value".
setting() {
  sed -n "s/.*\"$1\"[[:space:]]*:[[:space:]]*\"\([^\"]*\)\".*/\1/p" "$settings" | head -n 1
}
[ -n "$key" ] || key=$(setting adsDecryptKey)
[ -n "$salt" ] || salt=$(setting adsDecryptSalt)

if [ "${#key}" -ne 8 ] || ! printf '%s' "$key" | LC_ALL=C grep -q '^[[:print:]]*$'; then
  echo "the password must be 8 printable ASCII characters" >&2; exit 1
fi
if ! printf '%s' "$salt" | grep -Eq '^[0-9A-Fa-f]{24}$'; then
  echo "the salt must be 24 hex digits (12 bytes)" >&2; exit 1
fi

hexpass=$(printf '%s' "$key" | od -An -tx1 | tr -d ' \n')
material=$(openssl kdf -keylen 48 -kdfopt digest:SHA1 -kdfopt "hexpass:$hexpass" -kdfopt "hexsalt:$salt" \
  -kdfopt iter:1000 PBKDF2 | tr -d ':\n')
aes_key=${material:0:64}
aes_iv=${material:64:32}

printf '%s' "$identifier" | iconv -f UTF-8 -t UTF-16LE | openssl enc -aes-256-cbc -K "$aes_key" -iv "$aes_iv" | openssl base64 -A
echo
