/*
 * Builds a generic editor from an object's edit description. Each described entry becomes a label
 * and a control, nested "_edit" descriptions recurse under a "key->" prefix, and a "section"
 * option files the row into a tree of collapsible sections. Controls edit store_, a copy of the
 * object's resources: UpdateResourced pushes edits back into the object, and UpdateFromResourced,
 * hooked up through UiObserver, refills the store. Relayout rebuilds the whole grid from the rows
 * tree after a font change or a header click. paintEvent then draws each section's frame from the
 * geometry of the spacers that layout recorded.
 */
#include "facet/forms/pandora.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include "base/mime_object.h"
#include "base/resourced.h"
#include "base/resources.h"
#include "core/colour.h"
#include "core/errors.h"
#include "facet/app/ui_observer.h"
#include "facet/forms/control_binding.h"
#include "facet/forms/form_controls.h"
#include "facet/forms/slider_bar.h"
#include "facet/forms/value_controls.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

constexpr int FRAME_MARGIN = 8;
constexpr int PEN_WIDTH = 3;

// The parts of the text between the separators, empty parts dropped.
std::vector<String> Fields(const String& text, char separator) {
    std::vector<String> fields;
    std::size_t start = 0;
    // Example: "|a||b" gives {"a", "b"} and "0:1" gives {"0", "1"}; a leading or trailing
    // separator adds nothing.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == String::npos) end = text.size();
        if (end > start) fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// The section names of a path joined by "::", empty names dropped.
std::vector<String> SectionNames(const String& path) {
    std::vector<String> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find("::", start);
        if (end == String::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        // Example: "+A::B" gives {"+A", "B"} and "::A" gives {"A"}; the '+' stays for SectionList
        // to read.
        if (end == path.size()) break;
        start = end + 2;
    }
    return names;
}

bool Has(const Resources& options, const char* key) {
    Resource* entry = nullptr;
    // Only the key's presence counts, whatever kind of value it holds, so a flag such as "hidden"
    // needs no value.
    return options.Find(key, entry);
}

String Option(const Resources& options, const char* key, const char* fallback) {
    String text;
    return options.GetText(key, text) ? text : String(fallback);
}

// Only a leading number is parsed and text without one gives 0, so "3px" reads as 3 and "abc" as
// 0.
float Decimal(const String& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }
int Integer(const String& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// "label:value", split at the first ':', or one text that is both.
void SplitChoice(const String& item, String& label, String& value) {
    // Example: "Low:0.1" gives label "Low" and value "0.1"; "a:b:c" gives "a" and "b:c"; "Off"
    // gives "Off" for both.
    const auto colon = item.find(':');
    label = colon == String::npos ? item : String(item.substr(0, colon));
    value = colon == String::npos ? item : String(item.substr(colon + 1));
}

// The bounds of an "int" or "float" number field, from none: min and max
// split at the first ':', either side set only when not empty; no ':' is a
// minimum alone.
Range<float> NumberRange(const Resources& options, bool integer) {
    Range<float> bounds;
    String text;
    // Without a "range" option the bounds stay as Range's default construction leaves them.
    if (!options.GetText("range", text)) return bounds;
    const auto colon = text.find(':');
    // substr(0, npos) takes the whole text, so "5" sets only min 5 and ":10" sets only max 10;
    // integer fields go through strtol, so "2.7" gives 2.
    const String low = text.substr(0, colon);
    const String high = colon == String::npos ? String() : text.substr(colon + 1);
    if (!low.empty()) bounds.min = integer ? static_cast<float>(Integer(low)) : Decimal(low);
    if (!high.empty()) bounds.max = integer ? static_cast<float>(Integer(high)) : Decimal(high);
    return bounds;
}

// A slider's ranges: "user:user[:hard_min[:hard_max]]". Without a ':' and
// two fields the slider keeps its own (false). With two fields the user
// range is the hard one too; a hard range without its maximum bounds from
// below only.
bool SliderRanges(const Resources& options, Range<float>& user, Range<float>& hard) {
    // The "0:1" fallback passes the checks below, so a slider whose description has no range still
    // gets 0..1.
    const String range = Option(options, "range", "0:1");
    const std::vector<String> bounds = Fields(range, ':');
    // Empty fields are dropped before counting: "5:" and "::" fail, while ":1:2" reads as user
    // range 1..2.
    if (range.find(':') == String::npos || bounds.size() < 2) return false;
    user = Range<float>(Decimal(bounds[0]), Decimal(bounds[1]));
    hard = user;
    if (bounds.size() > 2) {
        hard = Range<float>(FLT_MAX, -FLT_MAX);
        hard.min = Decimal(bounds[2]);
        if (bounds.size() >= 4) hard.max = Decimal(bounds[3]);
    }
    return true;
}

// The rounded outline of pen width p inside the rectangle, the corners of the
// given radius in pixels.
void RoundedOutline(QPainter& painter, int x, int y, int w, int h, int p, int radius) {
    // For the form's 3-pixel pen: inset 1 and shrink 2, so the path runs at x+1, y+1 with size w-2
    // by h-2 and the wide stroke stays near the given rectangle.
    const int inset = p / 2, shrink = p / 2 + (p - 1) / 2;
    painter.drawRoundedRect(QRect(x + inset, y + inset, w - shrink, h - shrink), radius, radius, Qt::AbsoluteSize);
}

}  // namespace

// PandoraGrid

PandoraGrid::PandoraGrid(const WidgetArguments& arguments)
    : QFrame(arguments.parent), grid_(new QGridLayout(this)) {
    setObjectName(ToQString(arguments.name));
    grid_->setObjectName("layout");
    grid_->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);
    grid_->setSpacing(3);
}

PandoraGrid::~PandoraGrid() = default;

QSize PandoraGrid::sizeHint() const {
    QSize size = QFrame::sizeHint();
    // Only the width can be overridden; the height always comes from QFrame.
    if (hint_width_ != -1) size.setWidth(hint_width_);
    return size;
}

namespace Dialogue {

Pandora::Item::~Item() = default;

Pandora::Pandora(const WidgetArguments& arguments, Resourced* object) : PandoraGrid(arguments), object_(object) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The store is filled before any control exists, so controls built below read the object's
    // current values.
    object_->GetResources(store_);
    if (!UiObserver::Connect(*object_, this, "1UpdateFromResourced()"))
        Error("Could not connect the signal Update(const String &) to the slot UpdateFromResourced()");
    // The description belongs to the form only for construction; controls keep nothing of it but
    // their keys.
    const std::unique_ptr<Resources> description(object_->EditResources());
    Assert(description != nullptr, "Returning a NULL pointer");
    Maps maps;
    // The root path is the empty string, so entries with no "section" option land in rows_ at top
    // level.
    maps.lists[String()] = &rows_;
    Build(String(), *description, maps);
    // Values that the description leaves out: their raw keys and a line editor.
    for (const Resource* entry : store_.Entries()) {
        // Only text entries get a line, and a key is checked against the top level of the
        // description only; hidden entries sit in the description and so get no row here either.
        if (entry->Kind() != MIME_TEXT || Has(*description, entry->key.c_str())) continue;
        auto* label = new QLabel(ToQString(entry->key), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* control = new EditLine(this, &store_, entry->key, false);
        control->ConnectUpdate(this, "1UpdateResourced(const String &)");
        rows_.push_back(std::make_unique<Line>(label, control));
    }
    // Relayout replaces the grid that PandoraGrid made, now that every row exists.
    Relayout();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

Pandora::~Pandora() {
    // The object outlives the form; its observer must not call a dead one.
    UiObserver::Disconnect(*object_, this, "1UpdateFromResourced()");
}

void Pandora::Build(const String& prefix, const Resources& description, Maps& maps) {
    for (const Resource* entry : description.Entries()) {
        // "_edit" marks a description as nested; it is a flag, not a value to edit.
        if (entry->key == "_edit") continue;
        try {
            BuildEntry(prefix, *entry, maps);
        } catch (Exception& failure) {
            // Named once, by the innermost entry: its key is the whole path.
            static const String CONTEXT = "In the form description of the parameter: ";
            // rfind(CONTEXT, 0) == 0 is a prefix test. The innermost Build adds the context and
            // the outer levels rethrow unchanged, so a failure at "b" inside "a" reads
            // "...parameter: a->b" once.
            if (failure.Messages().back().rfind(CONTEXT, 0) != 0) failure.AddMessage(CONTEXT + prefix + entry->key);
            throw;
        }
    }
}

void Pandora::BuildEntry(const String& prefix, const Resource& entry, Maps& maps) {
    const Resources& options = *entry.GetResources();
    if (Has(options, "_edit")) {
        // Nested keys become "key->child" in the store, and the shared maps let nested entries
        // join sections that outer entries opened.
        Build(prefix + entry.key + "->", options, maps);
        return;
    }
    if (Has(options, "hidden")) return;
    Items* list = SectionList(Option(options, "section", ""), maps);
    String title;
    // The default title drops a trailing ".value" from the unprefixed key, so "gain.value" shows
    // as TitleCase("gain").
    if (!options.GetText("title", title)) {
        title = entry.key;
        static const String VALUE_SUFFIX = ".value";
        if (title.size() >= VALUE_SUFFIX.size() &&
            title.compare(title.size() - VALUE_SUFFIX.size(), VALUE_SUFFIX.size(), VALUE_SUFFIX) == 0)
            title.resize(title.size() - VALUE_SUFFIX.size());
        title = TitleCase(title);
    }
    auto* label = new QLabel(ToQString(title), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBackgroundRole(QPalette::Base);
    label->setAutoFillBackground(true);
    // The "string" default matches no branch in NewControl and so gets an EditLine.
    QWidget* control = NewControl(Option(options, "type", "string"), options, prefix + entry.key);
    String help;
    if (options.GetText("help", help)) control->setToolTip(ToQString(help));
    // Each control's SendUpdate(key) now reaches UpdateResourced, which pushes that one key into
    // the object.
    dynamic_cast<Dialogue::Item&>(*control).ConnectUpdate(this, "1UpdateResourced(const String &)");
    list->push_back(std::make_unique<Line>(label, control));
}

Pandora::Items* Pandora::SectionList(const String& path_text, Maps& maps) {
    Items* current = &rows_;
    String path;
    for (String name : SectionNames(path_text)) {
        // SectionNames drops empty names, so name[0] exists. A leading '+' opens the section, and
        // the path is kept without the '+'.
        const bool plus = name[0] == '+';
        if (plus) name.erase(0, 1);
        if (!path.empty()) path += "::";
        path += name;
        const auto section = maps.sections.find(path);
        // A later entry naming an existing section with '+' opens it even when an earlier entry
        // made it closed.
        if (section != maps.sections.end() && plus) section->second->open = true;
        const auto list = maps.lists.find(path);
        // Existing lists are reused, so entries with the same section path share one section,
        // placed where the path was first named.
        if (list != maps.lists.end()) {
            current = list->second;
            continue;
        }
        // Example: "A::+B" creates a closed "A" under rows_ and an open "B" inside A's children,
        // recorded under "A" and "A::B".
        auto created = std::make_unique<Section>(name, plus);
        Section* raw = created.get();
        current->push_back(std::move(created));
        // sections_ is flat and in creation order, for painting and hit tests; the Items tree owns
        // the sections.
        sections_.push_back(raw);
        maps.sections[path] = raw;
        maps.lists[path] = &raw->children;
        current = &raw->children;
    }
    return current;
}

QWidget* Pandora::NewControl(const String& type, const Resources& options, const String& key) {
    // The "%.3f" default matters only to "float" and "float_slider".
    const String format = Option(options, "format", "%.3f");
    // Example: "Low:0|High:1" adds ("Low", "0") and ("High", "1"). UpdateFromResources runs after
    // every choice exists, so the stored value can find its entry.
    const auto add_choices = [&](auto& control) {
        for (const String& item : Fields(Option(options, "values", ""), '|')) {
            String label, value;
            SplitChoice(item, label, value);
            control.Add(label, value);
        }
        control.UpdateFromResources();
    };
    if (type == "int") {
        auto* control = new EditInt(this, &store_, key, false);
        control->SetBounds(NumberRange(options, true));
        return control;
    }
    if (type == "float") {
        auto* control = new EditFloat(this, &store_, key, false, format);
        control->SetBounds(NumberRange(options, false));
        return control;
    }
    if (type == "vector") return new EditVector(this, &store_, key, false);
    if (type == "matrix") return new EditMatrix(this, &store_, key, false);
    if (type == "check") return new Check(this, &store_, key, Option(options, "label", ""));
    if (type == "radio") {
        auto* control = new Radio(this, &store_, key, Option(options, "label", ""));
        add_choices(*control);
        return control;
    }
    if (type == "combo") {
        auto* control = new Combo(this, &store_, key);
        add_choices(*control);
        return control;
    }
    if (type == "edit_combo") {
        auto* control = new EditCombo(this, &store_, key, false);
        // Choices of an editable combo are whole texts; ':' is not split here.
        for (const String& item : Fields(Option(options, "values", ""), '|')) control->Add(item);
        control->UpdateFromResources();
        return control;
    }
    if (type == "colour") {
        auto* control = new EditColour(this, &store_, key, false);
        control->Tile()->SetMinimumSizeHint(QSize(40, 10));
        return control;
    }
    if (type == "float_slider") {
        auto* control = new FloatSlider(this, &store_, key, false, format, true);
        ApplySliderOptions(*control, options);
        return control;
    }
    if (type == "int_slider") {
        auto* control = new IntSlider(this, &store_, key, false, true);
        ApplySliderOptions(*control, options);
        return control;
    }
    if (type == "control") return new Control(this, &store_, key);
    // Any type not named above ends here, including the "string" default; "continuous" makes the
    // line store on each change.
    return new EditLine(this, &store_, key, Has(options, "continuous"));
}

void Pandora::ApplySliderOptions(Facet::Slider& slider, const Resources& options) {
    SliderBar& bar = *slider.Bar();
    // The range is set only when SliderRanges succeeds, which the "0:1" fallback always does when
    // the option is absent.
    if (Range<float> user, hard; SliderRanges(options, user, hard)) slider.SetRange(user, hard);
    // Names the toolkit does not know change nothing.
    const std::vector<String> colours = Fields(Option(options, "bar_colour", ""), ':');
    // Example: "red" sets the bar colour alone and "red:blue" sets bar and tick colours; a second
    // colour that fails to parse leaves both unchanged.
    if (!colours.empty()) {
        const QColor bar_colour(ToQString(colours[0]));
        const QColor tick_colour = colours.size() >= 2 ? QColor(ToQString(colours[1])) : QColor();
        if (colours.size() == 1 && bar_colour.isValid()) bar.SetBarColour(bar_colour);
        if (colours.size() >= 2 && bar_colour.isValid() && tick_colour.isValid())
            bar.SetBarColour(bar_colour, tick_colour);
    }
    String text;
    if (options.GetText("default", text)) bar.SetDefaultValue(Decimal(text));
    const std::vector<String> ticks = Fields(Option(options, "ticks", ""), ':');
    const bool force = Has(options, "force_ticks");
    // One field passes 1 as the second argument; "0.5:4" passes 0.5 and 4.
    if (ticks.size() == 1) bar.SetTicks(Decimal(ticks[0]), 1, force);
    if (ticks.size() >= 2) bar.SetTicks(Decimal(ticks[0]), Integer(ticks[1]), force);
    // Called on every slider, so log space is switched off whenever the option is absent.
    bar.SetLogSpace(Has(options, "log_space"));
    const std::vector<String> ramp = Fields(Option(options, "ramp", ""), ':');
    // The ramp takes exactly two fields; any other count leaves the ramp untouched.
    if (ramp.size() == 2) {
        bar.SetRamp(Integer(ramp[0]));
        const Colour3<float> colour = ColourFromText(ramp[1], -1);
        float hue = 0, saturation = 0, brightness = 0;
        RgbToHsv(colour, hue, saturation, brightness);
        SliderBar::EditColour record;
        record.red = colour.red;
        record.green = colour.green;
        record.blue = colour.blue;
        record.brightness = brightness;
        // Black carries no saturation and greys no hue, so both are zeroed there instead of
        // keeping the values RgbToHsv left.
        record.saturation = brightness > 0 ? saturation : 0;
        record.hue = record.saturation > 0 ? hue : 0;
        record.alpha = 0;
        bar.SetRampEditColour(record);
    }
}

void Pandora::UpdateResourced(const String& key) {
    // An empty key pushes the whole store; otherwise a one-entry Resources with the key's text
    // goes to SetResourcesForKey. Both cases then notify the object and emit ResourcedChanged.
    if (key.empty()) {
        object_->SetResources(store_);
    } else {
        Resources single;
        single.SetText(key, store_.Text(key));
        object_->SetResourcesForKey(single, key);
    }
    object_->NotifyChanged();
    Q_EMIT ResourcedChanged(key);
}

void Pandora::UpdateFromResourced() {
    // Blocking the store's signals keeps the refill from announcing itself while half done; the
    // single EmitChanged after it makes the controls re-read.
    store_.blockSignals(true);
    object_->GetResources(store_);
    store_.blockSignals(false);
    store_.EmitChanged();
}

void Pandora::setFont(const QFont& font) {
    QWidget::setFont(font);
    Relayout();
    update();
}

String Pandora::HelpText(const String& topic) const { return topic == "main" ? help_ : HelpBase::HelpText(topic); }

void Pandora::SetHelp(const String& text) { help_ = text; }

QSize Pandora::sizeHint() const { return PandoraGrid::sizeHint(); }

void Pandora::changeEvent(QEvent* event) {
    PandoraGrid::changeEvent(event);
    // FontChange also arrives for fonts inherited from a parent or style, not only through
    // setFont.
    if (event->type() == QEvent::FontChange) {
        Relayout();
        update();
    }
}

// Layout

void Pandora::Relayout() {
    // Every gap follows the font height. Example: h = 15 gives label gap 7, row gap 5, section end
    // 5, indentation 10 and header 20 (1.35 × 15 = 20.25); the max keeps gaps at 1 or more for
    // tiny fonts.
    const int h = fontMetrics().height();
    label_gap_ = std::max(h / 2, 1);
    row_gap_ = std::max(h / 3, 1);
    section_end_space_ = std::max(h / 3, 1);
    indentation_step_ = 2 * std::max(h / 3, 1);
    header_height_ = static_cast<int>(1.35 * h);
    // Qt refuses a second layout on a widget, so the old grid goes first. Its spacers go with it,
    // leaving every section's header and end dangling until LayOut sets new ones; the widgets stay
    // children of the form.
    delete grid_;
    grid_ = new QGridLayout(this);
    grid_->setObjectName("layout");
    grid_->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);
    grid_->setSpacing(0);
    row_ = 0;
    LayOut(rows_, 0);
    // The expanding spacer takes the spare height, keeping the rows at the top.
    grid_->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding), NewRow(), 0);
    // Activating now gives the spacers their geometry, which SectionFrame and mousePressEvent
    // read.
    grid_->activate();
}

void Pandora::AddRowGap() {
    // Fixed spacers row_gap_ high, in both columns, separate consecutive rows.
    const int row = NewRow();
    for (int column = 0; column < 2; ++column)
        grid_->addItem(new QSpacerItem(1, row_gap_, QSizePolicy::Fixed, QSizePolicy::Fixed), row, column);
}

void Pandora::MeasureClosed(const Items& items, int depth, int& label_width, int& control_width) const {
    for (const auto& item : items) {
        if (auto* section = dynamic_cast<const Section*>(item.get())) {
            MeasureClosed(section->children, depth + 1, label_width, control_width);
            continue;
        }
        const auto& line = static_cast<const Line&>(*item);
        line.control->ensurePolished();
        // Polishing first applies style and font, so hidden widgets still report current size
        // hints.
        line.label->ensurePolished();
        const QSize minimum = line.control->minimumSizeHint();
        // A control without a valid minimum size hint is measured by its size hint. Example: depth
        // 1, step 10 and a 60-pixel label need 70.
        const int control = minimum.isValid() ? minimum.width() : line.control->sizeHint().width();
        label_width = std::max(label_width, line.label->sizeHint().width() + depth * indentation_step_);
        control_width = std::max(control_width, control + depth * indentation_step_);
    }
}

void Pandora::HideBelow(Items& items) {
    for (auto& item : items) {
        if (auto* section = dynamic_cast<Section*>(item.get())) {
            // Nested sections are marked not shown, so painting and clicks skip them.
            section->shown = false;
            HideBelow(section->children);
            continue;
        }
        auto& line = static_cast<Line&>(*item);
        line.label->hide();
        line.control->hide();
    }
}

void Pandora::LayOut(Items& items, int depth) {
    for (auto& item : items) {
        if (auto* section = dynamic_cast<Section*>(item.get())) {
            const int row = NewRow();
            // Open sections leave the width to their own rows. A closed section's header reserves
            // the widths its hidden rows need, measured from 0, so opening it changes the columns
            // less.
            int label_width = 1, control_width = 1;
            if (!section->open) {
                label_width = control_width = 0;
                MeasureClosed(section->children, depth + 1, label_width, control_width);
            }
            // The header spacer adds label_gap_ as row label boxes do, keeping column 0 equally
            // wide.
            section->header = new QSpacerItem(label_width + label_gap_, header_height_, QSizePolicy::Fixed,
                                              QSizePolicy::Fixed);
            grid_->addItem(section->header, row, 0);
            grid_->addItem(new QSpacerItem(control_width, header_height_, QSizePolicy::Fixed, QSizePolicy::Fixed),
                           row, 1);
            AddRowGap();
            if (section->open) {
                LayOut(section->children, depth + 1);
                section->end = new QSpacerItem(1, section_end_space_, QSizePolicy::Fixed, QSizePolicy::Fixed);
                // The end spacer sits on its own row below the children, so the frame from header
                // to end encloses them.
                grid_->addItem(section->end, NewRow(), 1);
                AddRowGap();
            } else {
                section->end = new QSpacerItem(1, header_height_, QSizePolicy::Fixed, QSizePolicy::Fixed);
                // Closed, the end shares the header row, so the frame covers the header alone.
                grid_->addItem(section->end, row, 1);
                HideBelow(section->children);
            }
            // Set on each pass: a section that HideBelow marked not shown becomes shown again once
            // its parent opens.
            section->shown = true;
            section->depth = depth;
            continue;
        }
        auto& line = static_cast<Line&>(*item);
        const int row = NewRow();
        auto* label_box = new QHBoxLayout;
        label_box->setObjectName("label");
        label_box->setSpacing(0);
        // The indent is on the label's left and the control's right, matching the inset
        // SectionFrame takes on both sides.
        if (depth > 0) label_box->addSpacing(depth * indentation_step_);
        label_box->addWidget(line.label);
        label_box->addSpacing(label_gap_);
        grid_->addLayout(label_box, row, 0);
        if (depth == 0) {
            grid_->addWidget(line.control, row, 1);
        } else {
            auto* widget_box = new QHBoxLayout;
            widget_box->setObjectName("widget");
            widget_box->setSpacing(0);
            widget_box->addWidget(line.control);
            // A control that cannot grow gets a stretch after it, so it stays at its own width on
            // the left and the right indent stays at the edge.
            if (!(line.control->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag)) widget_box->addStretch();
            widget_box->addSpacing(depth * indentation_step_);
            grid_->addLayout(widget_box, row, 1);
        }
        AddRowGap();
        // Rows hidden earlier by HideBelow appear again once their section opens.
        line.label->show();
        line.control->show();
    }
}

// Sections

QRect Pandora::SectionFrame(const Section& section) const {
    const QRect header = section.header->geometry();
    const QRect end = section.end->geometry();
    const int inset = section.depth * indentation_step_;
    const int left = header.left() + inset;
    // Example: end.right() 299 and inset 10 give right 290, exclusive, so the inclusive corner
    // below is 289.
    const int right = end.right() - inset + 1;
    return QRect(QPoint(left, header.top()), QPoint(right - 1, end.bottom()));  // bottom + 1 exclusive
}

void Pandora::paintEvent(QPaintEvent* event) {
    PandoraGrid::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    const int radius = header_height_ / 5;
    const int big_h = header_height_;
    // Always odd. Example: header 20 gives 0.55 × 20 = 11, 11 / 2 = 5, then 10 - 1 = 9, so the
    // minus stroke at s / 2 has equal space above and below.
    const int s = (static_cast<int>(0.55 * big_h) / 2) * 2 - 1;
    for (const Section* section : sections_) {
        if (!section->shown) continue;
        const int d = section->depth;
        // Deeper sections turn the hue and brighten. Example: depth 0 gives hue 208 and value 102,
        // depth 1 gives 218 and 122; from depth 8 on the value stays at 255.
        const QColor colour = QColor::fromHsv((208 + 10 * d) % 360, 142, std::min(102 + 20 * d, 255));
        const QRect frame = SectionFrame(*section);
        const int x = frame.left(), y = frame.top(), w = frame.width(), h = frame.height();
        const int below = section->header->geometry().bottom() + 1;
        painter.setPen(QPen(colour, PEN_WIDTH));
        painter.setBrush(Qt::NoBrush);
        RoundedOutline(painter, x, y, w, h, PEN_WIDTH, radius);
        // Open, only the band above the header's bottom is filled and the body gets a second
        // outline; closed, the whole frame is the header.
        const int header_h = section->open ? below - y : h;
        if (section->open) RoundedOutline(painter, x, below - PEN_WIDTH, w, y + h - (below - PEN_WIDTH), PEN_WIDTH, radius);
        // The fill stays 2 pixels inside the outline on each side.
        painter.fillRect(x + 2, y + 2, w - 4, header_h - 4, colour);
        painter.setPen(QPen(Qt::white, 1));
        const int x0 = x + static_cast<int>(0.4 * big_h);
        const int y0 = y + static_cast<int>(0.75 * big_h);
        painter.drawRect(x0, y0 - s, s - 1, s - 1);
        painter.drawLine(x0 + 2, y0 - s / 2 - 1, x0 + s - 3, y0 - s / 2 - 1);
        // The vertical stroke turns the minus into a plus for closed sections; the title shares
        // the y0 baseline.
        if (!section->open) painter.drawLine(x0 + s / 2, y0 - 3, x0 + s / 2, y0 - s + 2);
        painter.drawText(x0 + 3 * s / 2, y0, ToQString(TitleCase(section->title)));
    }
}

void Pandora::mousePressEvent(QMouseEvent* event) {
    // Only the height is tested, so a click anywhere across a header's row toggles it; the first
    // shown header containing y wins.
    const int y = event->position().toPoint().y();
    for (Section* section : sections_) {
        if (!section->shown) continue;
        const QRect header = section->header->geometry();
        if (y >= header.top() && y <= header.bottom()) {
            section->open = !section->open;
            break;
        }
    }
    // The form is laid out and repainted on each press, including presses outside any header.
    Relayout();
    update();
    PandoraGrid::mousePressEvent(event);
}

}  // namespace Dialogue
}  // namespace Nelo::Facet
