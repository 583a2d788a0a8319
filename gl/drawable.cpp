/*
 * The base draw does nothing; a display list reserves one list name when built, frees it when
 * destroyed, and both CallList and Draw replay it.
 */
#include "gl/drawable.h"

#include <GL/gl.h>

namespace Nelo {

void GlDrawable::Draw(GlDrawContext&) {}

GlDisplayList::GlDisplayList() : list_(glGenLists(1)) {}

GlDisplayList::~GlDisplayList() { glDeleteLists(list_, 1); }

void GlDisplayList::NewList() { glNewList(list_, GL_COMPILE); }

void GlDisplayList::EndList() { glEndList(); }

void GlDisplayList::CallList() { glCallList(list_); }

void GlDisplayList::Draw(GlDrawContext&) { glCallList(list_); }

}  // namespace Nelo
