/*
 * Declares the factory for the services backed by Qt's native dialogs.
 */
#pragma once

#include "page_services.h"

namespace quorrel {

PageServices makeNativeServices();

}  // namespace quorrel
