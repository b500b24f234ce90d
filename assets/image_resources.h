#pragma once

namespace valmora {

// Makes sure the embedded image pack (":/resources/1") is registered; safe to call repeatedly.
void initImageResources();

}  // namespace valmora
