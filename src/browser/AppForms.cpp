#include "browser/AppForms.h"

namespace vz {

AppFormsRegistry& AppForms() {
    static AppFormsRegistry forms;
    return forms;
}

}  // namespace vz
