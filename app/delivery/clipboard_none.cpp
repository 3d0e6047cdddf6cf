/*
 * Supplies a null clipboard, so callers must check before using it.
 */
#include "app/delivery/clipboard.h"

TClipboard* DefaultClipboard()
{
    return nullptr;
}
