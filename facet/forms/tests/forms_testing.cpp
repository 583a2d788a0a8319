// The shared receiver of the form tests, for its meta-object code.

#include "facet/forms/tests/forms_testing.h"
