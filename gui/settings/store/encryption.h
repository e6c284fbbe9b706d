// The form of encrypted settings: a random 16-byte vector, then AES-128-CBC under a key from the master password.
#pragma once

#include "gui/runtime/bytes.h"

// Each replaces the buffer's contents, or leaves them unchanged and returns false.
bool encrypt_store_buffer(Bytes& buffer);
bool decrypt_store_buffer(Bytes& buffer);
