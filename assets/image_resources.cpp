#include "image_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE names a function at global scope, so it is called from here.
static void registerImagePack() {
    Q_INIT_RESOURCE(valmora_image_pack);
}

namespace valmora {

void initImageResources() {
    registerImagePack();
}

}  // namespace valmora
