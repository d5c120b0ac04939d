#include "libpq_module.h"

LibpqTable::LibpqTable() {
#define WF_LIBPQ_SET(name) m_functions.name = &::name;
    WF_LIBPQ_FUNCTIONS(WF_LIBPQ_SET)
#undef WF_LIBPQ_SET
}
