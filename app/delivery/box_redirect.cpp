#include "app/delivery/box_redirect.h"

namespace {

constexpr int kIdOk = 1; // what MessageBoxA returns for the OK button

} // namespace

int TBoxRedirect::MessageBoxA(const std::string& text, const std::string& caption)
{
    if (boxes_) boxes_(text, caption);
    return kIdOk;
}
