/*
 * Lists a location's children as icons and lets the user pick one in a Save or Load dialogue.
 * IconView::Fill builds one Item per existing child whose MIME type passes the filter, each
 * holding its File. SetSize and SetFields then give every item its picture and label; both skip
 * work when their setting is unchanged, so Fill clears the remembered settings to force them.
 * Dialogue wraps a view and turns its selection, and in Save mode its name field, into an owned
 * chosen Location, enabling Ok only while one exists. Run shows it modally and copies the choice
 * out.
 */
#include "facet/data/data_dialogue.h"

#include <algorithm>

#include <QtGui/QIcon>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "core/errors.h"
#include "facet/qt/image_bridges.h"
#include "facet/qt/qt_string.h"
#include "image/image.h"

namespace Nelo::Facet::Data {

namespace {

// Halves red, green and blue of every pixel within rings pixels of the
// edge, each pixel once; small icons keep the frame inside their bounds.
void DarkenFrame(Image& icon, int rings) {
    const Vector2<int> size = icon.Size();
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            // ring is the pixel's distance to the nearest edge, 0 on the border. Once a pixel lies
            // inside the frame, x jumps to the column rings pixels from the right edge: for size
            // 256 and rings 2, x = 2 jumps to 253 and the continue moves on to 254. When rings
            // exceeds half the icon no pixel is inside, so every pixel is halved once.
            const int ring = std::min({x, y, size.x - 1 - x, size.y - 1 - y});
            if (ring >= rings) {
                x = size.x - 1 - rings;  // skip the inside of the row
                continue;
            }
            unsigned char* pixel = icon.PixelAddress(Vector2<int>(x, y));
            // Only the first three bytes of each pixel change, which is why SetSize converts every
            // icon to four byte components before calling this.
            for (int channel = 0; channel < 3; ++channel) pixel[channel] >>= 1;
        }
    }
}

// The locations that Children hands over, deleted however the listing ends.
struct LocationList {
    // Deleting every location here covers each way out of Fill, including an early exit or an
    // exception from a data system.
    ~LocationList() {
        for (Location* location : list) delete location;
    }
    std::vector<Location*> list;
};

}  // namespace

IconView::Item::Item(const Location& location_, File* file_) : location(location_), file(file_, true) {
    // Items cannot be dragged out of the view, and with the static movement set by IconView they
    // stay in place.
    setFlags(flags() & ~Qt::ItemIsDragEnabled);
}

IconView::Item::~Item() = default;

// filter_ starts as "*". SetSize(256) runs while there are no items, so it only records the size,
// and Fill then reapplies it to the new items. SetFields("title") must come after Fill, because
// inside Fill the empty field text equals the stored one and labels nothing.
IconView::IconView(const WidgetArguments& arguments, const Location& location)
    : QListWidget(arguments.parent), filter_("*") {
    setObjectName(ToQString(arguments.name));
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWrapping(true);
    setWordWrap(true);
    setSpacing(4);
    SetSize(256);
    location_ = location;
    Fill();
    SetFields("title");
    Arrange();
}

IconView::~IconView() { DeleteItems(); }

void IconView::SetLocation(const Location& location) {
    location_ = location;
    Fill();
}

// items_ is emptied before any item is deleted, so nothing that reacts to items leaving the view,
// such as Selected, can reach an item already deleted.
void IconView::DeleteItems() {
    std::vector<Item*> items;
    items.swap(items_);
    for (Item* item : items) delete item;  // leaves the view
}

void IconView::Arrange() { doItemsLayout(); }

void IconView::Fill() {
    setUpdatesEnabled(false);
    DeleteItems();
    Assert(location_.data_system != nullptr, "Assert failed: location.data_system!=NULL");
    // Children fills the list with new locations, which children now owns and deletes at the end
    // of Fill.
    LocationList children;
    location_.data_system->Children(location_, children.list);
    for (const Location* child : children.list) {
        auto file = std::make_unique<File>(*child);
        // An entry gone since the listing, or a dangling link, has no
        // metadata to ask; it must not keep the whole folder from showing.
        if (!file->Exists()) continue;
        // An entry is kept only when its "mime_type" property matches the filter.
        if (!filter_.Match(file->Property("mime_type"))) continue;
        // The item copies the child location and takes the File; the unique_ptrs hold them until
        // both the view and items_ have the item.
        auto item = std::make_unique<Item>(*child, file.release());
        addItem(item.get());
        items_.push_back(item.release());
    }
    // Every new item gets its picture and its label.
    const int size = size_;
    const String fields = fields_text_;
    // Zeroing size_ and clearing fields_text_ defeats the unchanged-setting checks at the top of
    // SetSize and SetFields, so the new items get icons and labels for the same settings.
    size_ = 0;
    fields_text_.clear();
    SetSize(size);
    SetFields(fields);
    setUpdatesEnabled(true);
    Arrange();
}

std::vector<Location*> IconView::Selected() const {
    std::vector<Location*> selected;
    for (const Item* item : items_) {
        // Each location is a new copy the caller must delete; with nothing selected the vector is
        // empty.
        if (item->isSelected()) selected.push_back(new Location(item->location));
    }
    return selected;
}

void IconView::Size16() { SetSize(16); }
void IconView::Size32() { SetSize(32); }
void IconView::Size64() { SetSize(64); }
void IconView::Size128() { SetSize(128); }
void IconView::Size256() { SetSize(256); }
void IconView::Size512() { SetSize(512); }

void IconView::SetSize(int size) {
    if (size == size_) return;
    size_ = size;
    setUpdatesEnabled(false);
    setIconSize(QSize(size, size));
    // The darkened frame grows with the icon: 1 pixel for sizes up to 255, 2 at 256 and 4 at 512.
    const int rings = std::max(1, size / 128);
    for (Item* item : items_) {
        const File& file = *item->file;
        // The data system falls back to smaller stored sizes; when none is found the MIME type's
        // pixmap is used instead, which MimeTypePixmap leaves empty.
        std::unique_ptr<Image> icon(file.data_system->Icon(file, size, "main"));
        if (icon) {
            icon->ConvertTo(PixelFormat(4, BYTE_COMPONENT));
            DarkenFrame(*icon, rings);
            item->setIcon(QIcon(QPixmap::fromImage(ToQImage(*icon))));
        } else {
            item->setIcon(QIcon(MimeTypePixmap(file.Property("mime_type"), size)));
        }
    }
    setUpdatesEnabled(true);
    Arrange();
}

void IconView::SetFields(const String& text) {
    if (text == fields_text_) return;
    fields_text_ = text;
    setUpdatesEnabled(false);
    // fields_ is rebuilt from the text split at blanks and commas.
    fields_ = Split(text, " ,");
    for (Item* item : items_) {
        String label;
        for (const String* field : fields_) {
            const String value = item->file->Property(*field);
            // Each field gives one line, but while the label is still empty an empty value is
            // replaced rather than followed by a line break, so empty leading values leave no
            // blank lines: fields "title size" with an empty title yield just the size.
            if (label.empty())
                label = value;
            else
                label += "\n" + value;
        }
        item->setText(ToQString(label));
    }
    setUpdatesEnabled(true);
    Arrange();
}

void IconView::SetFilter(const String& text) {
    if (text == filter_text_) return;
    filter_text_ = text;
    // The filter acts only in Fill, so the items are rebuilt.
    filter_.Set(text);
    Fill();
}

QPixmap MimeTypePixmap(const String&, int) {
    // The pixmap cache limit is set once, on the first call; the type and size are ignored and the
    // result is always a null pixmap.
    static const bool limited = [] {
        QPixmapCache::setCacheLimit(16384);
        return true;
    }();
    (void)limited;
    return QPixmap();
}

Dialogue::Dialogue(const WidgetArguments& arguments, const Location& directory, bool save, bool modal)
    : QDialog(arguments.parent, arguments.flags), directory_(directory), save_(save) {
    setObjectName(ToQString(arguments.name));
    setModal(modal);
    setWindowTitle(save ? "Save" : "Load");
    // The view is a child of the dialogue and starts on directory_.
    view_ = new IconView(WidgetArguments{this, String(), {}}, directory_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Each row puts 10 pixels on either side of its widget, which takes the row's spare width.
    const auto padded_row = [layout](QWidget* widget, int stretch) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addSpacing(10);
        row->addWidget(widget, 1);
        row->addSpacing(10);
        layout->addLayout(row, stretch);
    };
    layout->addSpacing(10);
    padded_row(view_, 1);
    if (save_) {
        name_ = new QLineEdit(this);
        layout->addSpacing(10);
        padded_row(name_, 1);
        connect(name_, &QLineEdit::textChanged, this, &Dialogue::TextChanged);
        // In Save mode the name field comes before the view in tab order.
        setTabOrder(name_, view_);
    }
    layout->addSpacing(10);
    // Right to left: Cancel at the right edge, Ok at the left.
    auto* buttons = new QBoxLayout(QBoxLayout::RightToLeft);
    buttons->setSpacing(0);
    ok_ = new QPushButton("Ok", this);
    cancel_ = new QPushButton("Cancel", this);
    buttons->addSpacing(10);
    buttons->addWidget(cancel_);
    // The 1000-pixel spacing and the stretch keep Ok and Cancel at opposite ends of the row.
    buttons->addSpacing(1000);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addSpacing(10);
    layout->addLayout(buttons, 0);
    layout->addSpacing(10);
    // Ok is the default button, but it starts disabled, after the layout is activated, until a
    // choice exists.
    ok_->setAutoDefault(true);
    ok_->setDefault(true);

    view_->setMinimumSize(1000, 700);
    layout->activate();
    ok_->setEnabled(false);

    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(view_, &QListWidget::itemSelectionChanged, this, &Dialogue::SelectionChanged);
    connect(view_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

Dialogue::~Dialogue() {
    // The view empties itself after this object is gone; it must not call back.
    disconnect(view_, nullptr, this, nullptr);
}

void Dialogue::SelectionChanged() {
    // The view's copies pass to this dialogue: with exactly one, location_ takes ownership and the
    // vector is cleared; with none or several, the choice is dropped and every copy deleted.
    std::vector<Location*> selected = view_->Selected();
    if (selected.size() == 1) {
        location_.Set(selected.front(), true);
        selected.clear();
    } else {
        location_.Set(nullptr, false);
        for (Location* location : selected) delete location;
    }
    if (save_) {
        // A selected entry's name goes into the field. The explicit TextChanged call then makes
        // the choice follow the field in every case, so after a deselection a name still in the
        // field stands as the choice.
        if (!location_.IsNull()) {
            selected_name_ = location_->Name();
            selected_text_ = ToQString(selected_name_);
            name_->setText(selected_text_);
        }
        // The choice follows the name field, so Ok never accepts nothing.
        TextChanged();
    } else {
        // In Load mode Ok is enabled exactly when one entry is selected.
        ok_->setEnabled(!location_.IsNull());
    }
}

void Dialogue::TextChanged() {
    // Load mode has no name field; there the selection alone decides the choice.
    if (!name_) return;
    // While the field still shows the selected entry's text, its original bytes are used:
    // selecting "a.tif" and not editing chooses directory_.Child("a.tif"), while any edit makes
    // the field's text the name. Save mode thus always chooses a child of directory_ by name, not
    // the selected location itself.
    const bool selected = !selected_name_.empty() && name_->text() == selected_text_;
    const String text = selected ? selected_name_ : FromQString(name_->text());
    ok_->setEnabled(!text.empty());
    // An empty name means no choice.
    if (text.empty())
        location_.Set(nullptr, false);
    else
        location_.Set(new Location(directory_.Child(text)), true);
}

bool Dialogue::Run(const Location& directory, Location& chosen, bool save) {
    // A new modal dialogue is built for each call and destroyed on return; exec blocks until the
    // dialogue is accepted or rejected.
    auto dialogue = std::make_unique<Dialogue>(WidgetArguments{}, directory, save, true);
    if (dialogue->exec() != QDialog::Accepted) return false;
    Assert(!dialogue->location_.IsNull(), "Assert failed: w->location.Valid()");
    // chosen receives a copy; the dialogue's own location goes with the dialogue.
    chosen = *dialogue->location_;
    return true;
}

bool Dialogue::SaveAs(const Location& directory, Location& chosen) { return Run(directory, chosen, true); }

bool Dialogue::Load(const Location& directory, Location& chosen) { return Run(directory, chosen, false); }

}  // namespace Nelo::Facet::Data
