# Build settings of this product. Every value can be overridden at configure
# time, e.g. `cmake --preset release -DMACHINE_CODE_KEY=0x1234`. The vendor's
# decoder must be built with the same three key-stream values as the tool the
# customers run, or it cannot read their machine codes.

# Scrambler: 16-bit unsigned, decimal or 0x hex.
#
# The register update is r = ((r + c) * multiplier + addend) mod 65536. The
# defaults keep that key stream from degenerating:
# - the multiplier is odd, so for every scrambled byte the update is a
#   bijection of the register: two registers never merge into one state;
# - multiplier = 1 (mod 4) and an odd addend satisfy Hull-Dobell, so the bare
#   recurrence r = r * multiplier + addend runs through all 65536 states
#   before it repeats (a run of zero bytes never falls into a short cycle);
# - the multiplier is well above 255, so the low bits of the register and of
#   each scrambled byte carry into the high byte that keys the next byte.
set(MACHINE_CODE_KEY       "0x6D2B" CACHE STRING "Scrambler key (16-bit)")
set(KEY_STREAM_MULTIPLIER  "0xA7C5" CACHE STRING "Key-stream multiplier (16-bit)")
set(KEY_STREAM_ADDEND      "0x3A29" CACHE STRING "Key-stream addend (16-bit)")

# Contacts shown in the result panel (placeholders until the vendor sets them).
# The panel has room for a QQ number of 19 digits and an account of 13
# characters; configure warns about longer ones.
set(CONTACT_QQ_NUMBER          "10000"               CACHE STRING "QQ number (digits)")
set(CONTACT_MESSENGER_ACCOUNT  "example_shop"        CACHE STRING "WeChat / Wangwang account (ASCII)")
set(CONTACT_EMAIL_ADDRESS      "register@example.com" CACHE STRING "E-mail address")
set(CONTACT_VERIFY_WORD        "0000"                CACHE STRING "Verification word (4 digits)")

# The vendor's public key, which the library and `machinecode
# --check-registration` check registration codes with: the text that
# `machinecode-issue keygen` prints (130 hex digits, the uncompressed P-256
# point). Empty: no key is built in, and a check without a key given says
# that checking is unavailable. Only the public key goes here; the private
# key stays in the vendor's key file.
set(REGISTRATION_PUBLIC_KEY "" CACHE STRING "Public key that registration codes are checked with")

# Who the Linux packages name as their maintainer.
set(PACKAGE_MAINTAINER "Machine code tool maintainers <${CONTACT_EMAIL_ADDRESS}>"
    CACHE STRING "Maintainer of the .deb packages (Name <address>)")

# Authenticode signatures of the Windows programs, made by scripts/package.
# CODE_SIGNING_PKCS12 names the vendor's code-signing certificate with its
# private key, a PKCS#12 (.pfx/.p12) file (a relative path is taken from
# the top of the source tree); empty: the programs are not signed. Its
# password is read from the environment variable
# MACHINECODE_SIGNING_PASSWORD alone, never from a file or a setting.
# CODE_SIGNING_URL is the address the signature names beside the program's
# name (optional). CODE_SIGNING_TIMESTAMP_URL is an RFC 3161 time-stamping
# service, so that the signature outlives the certificate (optional).
# CODE_SIGNING_NESTED_SHA1 adds a second, SHA-1 signature for Windows 7
# without KB3033929, which cannot check the SHA-256 one.
set(CODE_SIGNING_PKCS12        ""  CACHE FILEPATH "Code-signing certificate and key (PKCS#12)")
set(CODE_SIGNING_URL           ""  CACHE STRING "Address named in the programs' signature")
set(CODE_SIGNING_TIMESTAMP_URL ""  CACHE STRING "RFC 3161 time-stamping service")
set(CODE_SIGNING_NESTED_SHA1   OFF CACHE BOOL "Also sign with SHA-1 for Windows 7 without updates")
