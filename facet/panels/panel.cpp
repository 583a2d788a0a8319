/*
 * Builds the panel, a main window shown inside a PanelFrame, and the frame that holds it. The
 * panel's menu lists Help, one item per panel type from the PanelSystem, the four splits, Delete
 * and Floating Panel; all but Help and Floating Panel call a slot of the panel's parent widget by
 * name, and that parent is the frame when it made the panel. The frame replaces its panel through
 * SetPanel, keeps it sized to itself, passes splits and deletion to the PanelSplitter around it,
 * and writes and reads the panel's type name and its content's resources. Help publishes the
 * content's help text as pages of the panel's own source and asks the application to show them.
 */
#include "facet/panels/panel.h"

#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "base/resourced.h"
#include "base/resources.h"
#include "core/colour.h"
#include "core/errors.h"
#include "facet/app/application.h"
#include "facet/help/help_base.h"
#include "facet/panels/panel_splitter.h"
#include "facet/panels/panel_system.h"
#include "facet/qt/error_report.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {

namespace {

// With the panel's hue these give the menu bar's colour, so panels of different hues tell apart.
constexpr float MENU_SATURATION = 0.46f;
constexpr float MENU_VALUE = 0.73f;
constexpr int MENU_POINT_SIZE = 8;
const char* const PANEL_ICON_PREFIX = "applications_kestrel/panel_icon_";
const char* const EMPTY_PARAGRAPH = "<p>&nbsp;</p>";

// The icon of a panel type from the image registry; none when it lacks one.
QIcon PanelIcon(const String& name) {
    // Looks up the prefix, the type and ".png" in the default factory.
    const QVariant* item = MimeSourceFactory::Default().Data(PANEL_ICON_PREFIX + name + ".png");
    // A missing name or an item that is not a picture gives a null icon, and the menu item shows
    // none.
    if (!item || item->typeId() != QMetaType::QImage) return QIcon();
    const QImage image = item->value<QImage>().convertToFormat(QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(image));
}

// Calls the receiver's slot of that signature by name, when it has one: the
// menu items of a panel go to whatever widget holds it.
void InvokeSlot(QObject* receiver, const char* signature, const int* argument) {
    // The slot is looked up by its full signature; a receiver that is gone or lacks the slot makes
    // the call do nothing.
    if (!receiver || receiver->metaObject()->indexOfSlot(signature) < 0) return;
    // The method name is the signature up to its "(": "SwitchPanel(int)" gives "SwitchPanel".
    const QByteArray name = QByteArray(signature).left(QByteArray(signature).indexOf('('));
    // A direct connection runs the slot at once, before the menu's signal returns.
    if (argument)
        QMetaObject::invokeMethod(receiver, name.constData(), Qt::DirectConnection, Q_ARG(int, *argument));
    else
        QMetaObject::invokeMethod(receiver, name.constData(), Qt::DirectConnection);
}

struct MenuCommand {
    const char* text;
    const char* slot;
};
constexpr MenuCommand SPLIT_COMMANDS[] = {{"Split Left", "SplitLeft()"},
                                          {"Split Right", "SplitRight()"},
                                          {"Split Above", "SplitAbove()"},
                                          {"Split Below", "SplitBelow()"}};

String HelpPageName(const std::string& type, const char* topic) { return "help:///panel/" + type + "/" + topic; }

}  // namespace

Panel::Panel(const WidgetArguments& arguments, PanelSystem* system, float hue)
    : QMainWindow(arguments.parent), system_(system), type_name_(arguments.name) {
    // A main window is a top-level window in Qt; a panel lives inside its frame.
    setWindowFlags(Qt::Widget);
    setObjectName(ToQString(arguments.name));

    // The position of a name in this list is the id that its menu item sends, and SwitchPanel
    // reads the list again to map the id back to a name.
    const std::unique_ptr<Strings> names = system->PanelNames();
    panel_menu_ = new QMenu(this);
    connect(panel_menu_->addAction(QStringLiteral("Help")), &QAction::triggered, this, &Panel::Help);
    panel_menu_->addSeparator();

    // A guarded pointer: if the parent is deleted, the lambdas get null and InvokeSlot does
    // nothing.
    const QPointer<QObject> parent(arguments.parent);
    int id = 0;
    for (const String* name : *names) {
        // A null entry gives an item with an empty type.
        const String type = name ? *name : String();
        QAction* item = panel_menu_->addAction(PanelIcon(type), ToQString(TitleCase(type)));
        item->setData(id);
        connect(item, &QAction::triggered, this, [parent, id] { InvokeSlot(parent.data(), "SwitchPanel(int)", &id); });
        ++id;
    }
    panel_menu_->addSeparator();
    for (const MenuCommand& command : SPLIT_COMMANDS) {
        const char* slot = command.slot;
        connect(panel_menu_->addAction(QString::fromLatin1(command.text)), &QAction::triggered, this,
                [parent, slot] { InvokeSlot(parent.data(), slot, nullptr); });
    }
    panel_menu_->addSeparator();
    connect(panel_menu_->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            [parent] { InvokeSlot(parent.data(), "Delete()", nullptr); });
    panel_menu_->addSeparator();
    // The same guard for the panel system, which the lambda asks only while it still exists.
    const QPointer<PanelSystem> panels(system);
    connect(panel_menu_->addAction(QStringLiteral("Floating Panel")), &QAction::triggered, this, [panels] {
        if (panels) panels->AddFloatingWindow();
    });

    QMenuBar* bar = menuBar();
    bar->addSeparator();
    // A panel made with an empty name gets the title "Panels".
    panel_menu_->setTitle(arguments.name.empty() ? QStringLiteral("Panels") : ToQString(TitleCase(arguments.name)));
    bar->addMenu(panel_menu_);

    QFont font = this->font();
    font.setPointSize(MENU_POINT_SIZE);
    bar->setFont(font);

    // Components from 0 to 1 are scaled by 255 and truncated: 0.73 gives 186.15, then 186.
    const Colour3<float> rgb = HsvToRgb(hue, MENU_SATURATION, MENU_VALUE);
    const QColor colour(static_cast<int>(rgb.red * 255), static_cast<int>(rgb.green * 255),
                        static_cast<int>(rgb.blue * 255));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::Button, colour);
    palette.setColor(QPalette::Inactive, QPalette::Button, colour);
    // Qt 6's styles paint a menu bar from the window role, not the button
    // role: the bar fills itself with the hue so that panels tell apart.
    palette.setColor(QPalette::Active, QPalette::Window, colour);
    palette.setColor(QPalette::Inactive, QPalette::Window, colour);
    bar->setPalette(palette);
    // Without filling its background the bar would not paint the Window colour set above.
    bar->setAutoFillBackground(true);
}

Panel::~Panel() = default;

QMenuBar* Panel::MenuBar() { return menuBar(); }

// Pages are refreshed only when the content provides help; the main page is shown in any case.
void Panel::Help() {
    if (auto* help = dynamic_cast<HelpBase*>(centralWidget())) {
        // One empty paragraph goes above each page and five go below it.
        const String after = Repeat(EMPTY_PARAGRAPH, 5);
        // Storing the page again updates a copy already served, so each Help shows the content's
        // current text.
        help_pages_.SetText(HelpPageName(type_name_, "main"), EMPTY_PARAGRAPH + help->HelpText("main") + after);
        help_pages_.SetText(HelpPageName(type_name_, "keys"), EMPTY_PARAGRAPH + help->HelpText("keys") + after);
    }
    // Instance throws when the application is not a Facet one.
    Application::Instance()->ShowHelp(HelpPageName(type_name_, "main"));
}

// An empty tree when the content does not implement Resourced.
std::unique_ptr<Resources> Panel::ContentResources() const {
    auto tree = std::make_unique<Resources>();
    if (const auto* content = dynamic_cast<const Resourced*>(centralWidget())) content->GetResources(*tree);
    return tree;
}

void Panel::SetContentResources(const Resources* resources) {
    auto* content = dynamic_cast<Resourced*>(centralWidget());
    // Does nothing for null resources or content that is not Resourced.
    if (content && resources) content->SetResources(*resources);
}

PanelFrame::PanelFrame(const WidgetArguments& arguments, PanelSystem* system)
    : Window(arguments), system_(system) {}

PanelFrame::~PanelFrame() = default;

void PanelFrame::SetPanel(Panel* panel) {
    // The old panel may be the one whose menu asked for the change: it
    // leaves now and is freed when control is back in the event loop.
    if (panel_.Owned() && panel_.Raw() && panel_.Raw() != panel) {
        Panel* old = panel_.Release();
        old->hide();
        old->deleteLater();
    }
    // The new panel is sized to the frame at once, not at the frame's next resize.
    panel_.Set(panel, true);
    panel_->resize(width(), height());
}

void PanelFrame::ShowPanel(const std::string& name) {
    // The new panel gets this frame as its parent, so its menu commands call this frame's slots.
    SetPanel(system_->CreatePanel(WidgetArguments{this, String()}, name));
}

void PanelFrame::SwitchPanel(int id) {
    const std::unique_ptr<Strings> names = system_->PanelNames();
    // Ids outside the current list of panel names are ignored.
    if (id < 0 || static_cast<std::size_t>(id) >= names->Number()) return;
    ShowPanel(ItemOrEmpty(*names, id));
}

namespace {

// Null when the frame's parent widget is not a PanelSplitter; splits and Delete then do nothing.
PanelSplitter* ParentSplitter(QWidget* frame) { return qobject_cast<PanelSplitter*>(frame->parentWidget()); }

// A split the layout cannot take is reported, never thrown into the event loop.
void SplitFrame(PanelFrame* frame, Qt::Orientation orientation, bool before) {
    PanelSplitter* splitter = ParentSplitter(frame);
    if (!splitter) return;
    try {
        splitter->Split(frame, orientation, before);
    } catch (const Exception& e) {
        // Errors of the split are reported here, not passed on into the slot's caller.
        ReportError(e);
    }
}

}  // namespace

// Horizontal splits place the new frame beside this one, vertical ones above or below; the flag
// says whether it goes before.
void PanelFrame::SplitLeft() { SplitFrame(this, Qt::Horizontal, true); }

void PanelFrame::SplitRight() { SplitFrame(this, Qt::Horizontal, false); }

void PanelFrame::SplitAbove() { SplitFrame(this, Qt::Vertical, true); }

void PanelFrame::SplitBelow() { SplitFrame(this, Qt::Vertical, false); }

void PanelFrame::Delete() {
    if (PanelSplitter* splitter = ParentSplitter(this)) splitter->Remove(this);
}

// The panel is sized by hand to follow the frame's size.
void PanelFrame::resizeEvent(QResizeEvent* event) {
    if (Panel* panel = panel_.Raw()) panel->resize(event->size());
}

// The "type" entry is always written; the panel's name and its content's resources only when a
// panel is set.
std::unique_ptr<Resources> PanelFrame::Write() const {
    auto node = std::make_unique<Resources>();
    node->AddText("type", "panel");
    if (const Panel* panel = panel_.Raw()) {
        node->AddText("name", panel->TypeName());
        node->AddResources("resources", panel->ContentResources().release());
    }
    return node;
}

void PanelFrame::ReadResources(const Resources& node) {
    Panel* panel = panel_.Raw();
    Resource* entry = nullptr;
    // Without a panel or a "resources" entry nothing is read; the type name is not used here.
    if (!panel || !node.Find("resources", entry)) return;
    panel->SetContentResources(entry->GetResources());
}

}  // namespace Nelo::Facet
