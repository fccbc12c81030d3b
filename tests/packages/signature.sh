# signature_is FILE [SIGNER]: checks that FILE carries a valid Authenticode signature by
# SIGNER (a PEM certificate), or, with no SIGNER, that FILE is not signed. Calls fail.
signature_is() {  # signature_is FILE [SIGNER]
  local file=$1 signer=${2:-}
  if [ -z "$signer" ]; then
    if osslsigncode verify -in "$file" >/dev/null 2>&1; then fail "$file is signed"; fi
    return 0
  fi
  local leaf
  leaf=$(openssl x509 -in "$signer" -outform DER | sha256sum | cut -d' ' -f1)
  osslsigncode verify -CAfile "$signer" -require-leaf-hash "sha256:$leaf" -in "$file" \
    >/dev/null 2>&1 || fail "$file is not signed by $(openssl x509 -in "$signer" -noout -subject)"
}
