#include "keys/code_pages.h"

// Off Windows there are no system code pages: tests bring their own tables.
TCodePages* DefaultCodePages()
{
    return nullptr;
}
