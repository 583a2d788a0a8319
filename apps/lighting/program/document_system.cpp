/*
 * Drives the scene's background work and builds panel contents wired to the document. The
 * constructor starts a repeating 10 ms timer whose timeout calls Idle, and Idle emits
 * ContentsChanged only when the scene reports work done. The views made here repaint on that
 * signal and on selection changes, and inspectors rebuild on selection changes.
 */
#include "apps/lighting/program/document_system.h"

#include <QtCore/QTimer>

#include "apps/lighting/ui/document.h"
#include "apps/lighting/ui/inspector.h"
#include "apps/lighting/ui/object_window.h"
#include "apps/lighting/ui/view_window.h"

namespace Nelo::Kestrel {
namespace {

constexpr int IDLE_INTERVAL_MS = 10;

}  // namespace

// The timer is a Qt child, so it is deleted with this object; Idle dereferences document_ on each
// tick, so the document must outlive it.
DocumentSystem::DocumentSystem(Document* document) : QObject(nullptr), document_(document), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, &DocumentSystem::Idle);
    timer_->setSingleShot(false);
    timer_->start(IDLE_INTERVAL_MS);
}

DocumentSystem::~DocumentSystem() = default;

void DocumentSystem::Idle() {
    if (document_->GetScene().Idle()) document_->EmitContentsChanged();
}

ViewWindow* DocumentSystem::CreateViewWindow(const Facet::WidgetArguments& arguments) {
    auto* view = new ViewWindow(arguments.parent, document_);
    // qOverload<> picks the argument-less QWidget::update among its overloads; Qt drops the
    // connection when the view is destroyed.
    connect(document_, &Document::SelectionChanged, view, qOverload<>(&QWidget::update));
    connect(document_, &Document::ContentsChanged, view, qOverload<>(&QWidget::update));
    return view;
}

Inspector* DocumentSystem::CreateInspector(const Facet::WidgetArguments& arguments) {
    auto* inspector = new Inspector(arguments, document_);
    connect(document_, &Document::SelectionChanged, inspector, &Inspector::UpdateFromDocument);
    return inspector;
}

ObjectWindow* DocumentSystem::CreateObjectWindow(const Facet::WidgetArguments& arguments) {
    // No connections are made, so the objects list is not refreshed by document signals.
    return new ObjectWindow(arguments, document_);
}

}  // namespace Nelo::Kestrel
