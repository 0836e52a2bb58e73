// A library without the application entry: the host must refuse it.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int brivel_some_other_function() { return 0; }
