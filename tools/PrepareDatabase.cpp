/*
 * Builds a fresh database file for the launcher and its settings program. It checks the options,
 * writes the access codes and passwords, and can also draw demo category pictures and program
 * icons into a "demo" folder beside the file and record them with a short launch history. The
 * database is built under a ".tmp" name, checkpointed, checked, and renamed over the target only
 * while no program holds that file. On a failure inside that work, the temporary file and any demo
 * folder this run created are removed, and the error is rethrown with the path in its message;
 * InUse passes through unchanged. A hook set for tests may run just before the replacement.
 */
#include "PrepareDatabase.h"

#include "Database.h"
#include "Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Every error here is raised as std::runtime_error. Inside the try block of
// prepareDatabaseWithReport it is caught and reworded with the database path; before that block it
// reaches the caller as it is.
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// SQLite keeps these beside a database; a stale -wal left beside a new file would be replayed into it.
const QStringList kSideSuffixes{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

// A side file that is not there is no error: the result of QFile::remove is ignored.
void removeSideFiles(const QString& path) {
    for (const QString& suffix : kSideSuffixes)
        QFile::remove(path + suffix);
}

// Replacing a file that a program has open would leave it writing into the deleted file.
class InUse : public std::runtime_error {
public:
    // Thrown when the target is already open before any work starts, and when whileUnused cannot
    // get the file for the rename. prepareDatabaseWithReport rethrows this type without rewording
    // it, so a caller can tell it apart by its type.
    explicit InUse(const QString& nativePath)
        : std::runtime_error(QStringLiteral("База данных %1 открыта в другой программе (например, в "
                                            "Orvanto или Settings): она не заменена, в ней ничего не "
                                            "изменено. Закройте эту программу и повторите.")
                                 .arg(nativePath)
                                 .toStdString()) {}
};

// The hook is a function-local static, made on first use. It stays empty unless
// setBeforeReplacingForTests filled it, and the caller skips an empty one.
std::function<void()>& beforeReplacing() {
    static std::function<void()> step;
    return step;
}

// Used on the temporary file, both before it is built and after a failure, so that no leftover of
// an earlier run is reused.
void removeDatabaseFiles(const QString& path) {
    QFile::remove(path);
    removeSideFiles(path);
}

// ---- demo data ----

enum class Shape { Page, Figures, Globe, Gear, Dice };

// The name is what is stored in Types and drawn on the picture, file is the picture's base name,
// and shape picks the drawing in drawShape.
struct DemoCategory {
    QString name;
    QString file;
    QColor colour;
    Shape shape;
};

// category must stay within the five entries of demoCategories(), 0 to 4: writeDemoFiles and
// insertDemoRecords use it as an index without a check.
struct DemoProgram {
    QString name;
    QString company;
    int category; // index into demoCategories()
    QString path; // absolute, or relative to the programs' own folder
    QString file; // icon file name without suffix
    QColor colour;
    QString mark; // letters on the icon
};

// Order matters: each entry's position is the number that DemoProgram::category refers to.
QList<DemoCategory> demoCategories() {
    return {
        {QStringLiteral("Офис"), QStringLiteral("office"), QColor(40, 90, 170), Shape::Page},
        {QStringLiteral("Графика"), QStringLiteral("graphics"), QColor(200, 110, 30), Shape::Figures},
        {QStringLiteral("Интернет"), QStringLiteral("internet"), QColor(20, 140, 140), Shape::Globe},
        {QStringLiteral("Утилиты"), QStringLiteral("utilities"), QColor(90, 110, 60), Shape::Gear},
        {QStringLiteral("Игры"), QStringLiteral("games"), QColor(130, 50, 150), Shape::Dice},
    };
}

// Only programs that open a window of their own: one started from the launcher with no terminal
// must show itself, or its start looks like a failure. Debian's x11-apps gives each category one
// at least; Settings is always next to the launcher; bigger desktop programs join where installed.
QList<DemoProgram> demoCandidates() {
    // The names contain Cyrillic, so the literals are read as UTF-8 and not as Latin-1.
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    const QString xorg = u("X.Org Foundation");
    return {
        {u("Текстовый редактор xedit"), xorg, 0, u("/usr/bin/xedit"), u("xedit"), QColor(60, 120, 200),
         u("Ed")},
        {u("Калькулятор xcalc"), xorg, 0, u("/usr/bin/xcalc"), u("xcalc"), QColor(120, 120, 160), u("=")},
        {u("LibreOffice"), u("The Document Foundation"), 0, u("/usr/bin/libreoffice"), u("libreoffice"),
         QColor(24, 160, 80), u("LO")},
        {u("Текстовый редактор gedit"), u("The GNOME Project"), 0, u("/usr/bin/gedit"), u("gedit"),
         QColor(60, 120, 200), u("Ge")},
        {u("Mousepad"), u("Xfce"), 0, u("/usr/bin/mousepad"), u("mousepad"), QColor(70, 130, 180), u("Mp")},
        {u("Редактор картинок bitmap"), xorg, 1, u("/usr/bin/bitmap"), u("bitmap"), QColor(200, 80, 60),
         u("Bm")},
        {u("Демонстрация графики xgc"), xorg, 1, u("/usr/bin/xgc"), u("xgc"), QColor(110, 90, 170), u("gc")},
        {u("GIMP"), u("The GIMP Team"), 1, u("/usr/bin/gimp"), u("gimp"), QColor(110, 90, 70), u("G")},
        {u("Почтовый флажок xbiff"), xorg, 2, u("/usr/bin/xbiff"), u("xbiff"), QColor(180, 40, 90), u("@")},
        {u("Firefox ESR"), u("Mozilla"), 2, u("/usr/bin/firefox-esr"), u("firefox"), QColor(230, 100, 20),
         u("F")},
        {u("Chromium"), u("The Chromium Project"), 2, u("/usr/bin/chromium"), u("chromium"),
         QColor(50, 120, 230), u("C")},
        {u("Настройки Orvanto (Settings)"), u("Orvanto"), 3, u("Settings"), u("settings"), QColor(90, 90, 90),
         u("S")},
        {u("Часы xclock"), xorg, 3, u("/usr/bin/xclock"), u("xclock"), QColor(200, 170, 30), u("12")},
        {u("Нагрузка системы xload"), xorg, 3, u("/usr/bin/xload"), u("xload"), QColor(30, 150, 30), u("%")},
        {u("Буфер обмена xclipboard"), xorg, 3, u("/usr/bin/xclipboard"), u("xclipboard"),
         QColor(160, 110, 40), u("Cb")},
        {u("XTerm"), u("Thomas E. Dickey"), 3, u("/usr/bin/xterm"), u("xterm"), QColor(20, 20, 20), u("X")},
        {u("Глаза xeyes"), xorg, 4, u("/usr/bin/xeyes"), u("xeyes"), QColor(220, 220, 220), u("oo")},
        {u("Икосаэдр ico"), xorg, 4, u("/usr/bin/ico"), u("ico"), QColor(160, 40, 40), u("20")},
        {u("Сапёр"), u("The GNOME Project"), 4, u("/usr/games/gnome-mines"), u("mines"), QColor(90, 90, 90),
         u("M")},
    };
}

// The candidates installed here, with their full paths; a missing program is never listed, since
// starting it would do nothing a newcomer could see.
QList<DemoProgram> chooseDemoPrograms(const QString& programFolder) {
    QList<DemoProgram> chosen;
    for (DemoProgram p : demoCandidates()) {
        // A relative path such as "Settings" is resolved against programFolder. With no folder
        // given, such a candidate is dropped instead of being resolved against the working
        // directory.
        if (QFileInfo(p.path).isRelative()) {
            if (programFolder.isEmpty())
                continue;
            p.path = QDir(programFolder).absoluteFilePath(p.path);
        }
        const QFileInfo file(p.path);
        // Only an existing, executable regular file is kept, so the list may be empty. For
        // example, with /usr/bin/gimp absent, GIMP is skipped.
        if (file.isFile() && file.isExecutable())
            chosen << p;
    }
    return chosen;
}

QFont boldFont(int pixelSize) {
    QFont font;
    // The families are tried in order, and the SansSerif hint covers a system that has neither.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// r is half the box width, and all coordinates scale from it. For the 180-pixel box that
// drawCategoryPicture passes, r is 90 and the centre is (200,130).
void drawShape(QPainter& p, Shape shape, const QRectF& box) {
    const QPointF c = box.center();
    const double r = box.width() / 2;
    p.setPen(QPen(QColor(30, 30, 30), 4));
    switch (shape) {
    case Shape::Page: {
        p.setBrush(Qt::white);
        // The page is 1.4r by 2r. With r = 90 that is 126 by 180, centred on c.
        const QRectF page(c.x() - r * 0.7, c.y() - r, r * 1.4, r * 2);
        p.drawRect(page);
        p.setPen(QPen(QColor(120, 120, 120), 6));
        for (int i = 1; i <= 5; ++i) {
            const double y = page.top() + page.height() * i / 6.5;
            p.drawLine(QPointF(page.left() + 20, y), QPointF(page.right() - (i % 2 ? 20 : 60), y));
        }
        break;
    }
    case Shape::Figures:
        p.setBrush(QColor(230, 60, 60));
        p.drawEllipse(QPointF(c.x() - r * 0.35, c.y() - r * 0.3), r * 0.55, r * 0.55);
        p.setBrush(QColor(60, 180, 60));
        p.drawRect(QRectF(c.x() - r * 0.1, c.y() - r * 0.1, r * 1.0, r * 1.0));
        p.setBrush(QColor(60, 90, 230));
        p.drawPolygon(QPolygonF({QPointF(c.x() - r, c.y() + r), QPointF(c.x() - r * 0.3, c.y() - r * 0.1),
                                 QPointF(c.x() + r * 0.3, c.y() + r)}));
        break;
    case Shape::Globe:
        p.setBrush(QColor(120, 190, 250));
        p.drawEllipse(c, r, r);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * 0.45, r);
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        for (double k : {-0.55, 0.55}) {
            // Half a chord at height k·r: for k = 0.55, sqrt(1 − 0.3025) ≈ 0.835, so each line
            // ends on the globe's outline.
            const double half = r * std::sqrt(1 - k * k);
            p.drawLine(QPointF(c.x() - half, c.y() + r * k), QPointF(c.x() + half, c.y() + r * k));
        }
        break;
    case Shape::Gear: {
        QPainterPath gear;
        // The ten teeth are 36° apart, making a full turn. Each tooth spans from −r to −0.6r above
        // the centre, so it overlaps the 0.75r ring it is united with before the hole is cut out.
        for (int i = 0; i < 10; ++i) {
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotate(36.0 * i);
            QPainterPath tooth;
            tooth.addRect(QRectF(-r * 0.15, -r, r * 0.3, r * 0.4));
            gear = gear.united(t.map(tooth));
        }
        QPainterPath ring;
        ring.addEllipse(c, r * 0.75, r * 0.75);
        gear = gear.united(ring);
        QPainterPath hole;
        hole.addEllipse(c, r * 0.3, r * 0.3);
        p.setBrush(QColor(200, 200, 210));
        p.drawPath(gear.subtracted(hole));
        break;
    }
    case Shape::Dice:
        // Two dice of side 1.1r, the second offset by 0.9r in both directions so that it overlaps
        // the first. The first shows one pip and the second four, placed at fractions of the side.
        for (int d = 0; d < 2; ++d) {
            const double side = r * 1.1;
            const QRectF die(c.x() - r + d * r * 0.9, c.y() - r + d * r * 0.9, side, side);
            p.setPen(QPen(QColor(30, 30, 30), 4));
            p.setBrush(Qt::white);
            p.drawRoundedRect(die, 14, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 30));
            const QList<QPointF> pips =
                d == 0 ? QList<QPointF>{{0.5, 0.5}}
                       : QList<QPointF>{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
            for (const QPointF& pip : pips)
                p.drawEllipse(QPointF(die.left() + pip.x() * side, die.top() + pip.y() * side), side / 10,
                              side / 10);
        }
        break;
    }
}

// The gradient runs from a lighter shade at the top to the category colour at the bottom. The
// shape sits in a 180-pixel box centred at x = 200, and the name in the lower band over a shadow
// offset 3 px at alpha 160.
QImage drawCategoryPicture(const DemoCategory& category) {
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 400);
    background.setColorAt(0, category.colour.lighter(160));
    background.setColorAt(1, category.colour);
    p.fillRect(image.rect(), background);
    drawShape(p, category.shape, QRectF(110, 40, 180, 180));

    p.setFont(boldFont(44));
    const QRect textBox(10, 260, 380, 120);
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(textBox.translated(3, 3), Qt::AlignCenter, category.name);
    p.setPen(Qt::white);
    p.drawText(textBox, Qt::AlignCenter, category.name);
    p.end();
    // The image is painted in RGB32 and converted to RGB888 before it is saved as a bmp.
    return image.convertToFormat(QImage::Format_RGB888);
}

QImage drawProgramIcon(const DemoProgram& program) {
    QImage image(48, 48, QImage::Format_ARGB32);
    // The icon starts transparent, so only the rounded square shows on any background.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(program.colour.darker(170), 2));
    p.setBrush(program.colour);
    p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
    // A mark of two or more characters gets the smaller 18 px font so that it fits in the 42 px
    // square; a single character gets 26 px.
    p.setFont(boldFont(program.mark.size() > 1 ? 18 : 26));
    // The mark is black on a light colour: xeyes' (220,220,220) has a lightness above 160, so its
    // "oo" is black.
    p.setPen(program.colour.lightness() > 160 ? Qt::black : Qt::white);
    p.drawText(QRect(3, 3, 42, 42), Qt::AlignCenter, program.mark);
    p.end();
    return image;
}

// categories and picturePaths are parallel lists, as are programs and iconPaths; insertDemoRecords
// pairs their entries by index.
struct DemoData {
    QList<DemoCategory> categories; // those with a program
    QList<DemoProgram> programs;
    QStringList picturePaths; // per category
    QStringList iconPaths;    // per program
};

// QImageWriter is given the format explicitly, so the suffix is not relied on. A failed write
// raises the writer's own error text.
void saveImage(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (!writer.write(image))
        fail(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), writer.errorString()));
}

DemoData writeDemoFiles(const QString& demoFolder, const QString& programFolder, bool& iconsAsPng) {
    const QDir dir(demoFolder);
    if (!dir.mkpath(QStringLiteral("categories")) || !dir.mkpath(QStringLiteral("icons")))
        fail(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(demoFolder)));

    DemoData data;
    data.programs = chooseDemoPrograms(programFolder);
    // A category with nothing to start would only lead to an empty chooser.
    const QList<DemoCategory> all = demoCategories();
    // Categories are kept in their original order, but only those that at least one chosen program
    // refers to.
    for (int i = 0; i < all.size(); ++i)
        if (std::any_of(data.programs.begin(), data.programs.end(),
                        [i](const DemoProgram& p) { return p.category == i; }))
            data.categories << all[i];
    for (const DemoCategory& c : data.categories) {
        const QString path = dir.absoluteFilePath(QStringLiteral("categories/%1.bmp").arg(c.file));
        saveImage(drawCategoryPicture(c), path, "bmp");
        data.picturePaths << path;
    }
    // ico is used only when an image writer plugin for it is present; otherwise the icons are
    // written as png and the caller is told through iconsAsPng.
    iconsAsPng = !QImageWriter::supportedImageFormats().contains("ico");
    const char* format = iconsAsPng ? "png" : "ico";
    for (const DemoProgram& p : data.programs) {
        const QString path =
            dir.absoluteFilePath(QStringLiteral("icons/%1.%2").arg(p.file, QString::fromLatin1(format)));
        saveImage(drawProgramIcon(p), path, format);
        data.iconPaths << path;
    }
    return data;
}

// Each program row stores its category by name, looked up in the full list, so it matches the
// Types row written for that category.
void insertDemoRecords(Database& db, const DemoData& data, PrepareReport& report) {
    const QString types = QString::fromLatin1(Tables::Types().name);
    for (int i = 0; i < data.categories.size(); ++i)
        db.insert(types, Tables::Types().fields, {data.categories[i].name, data.picturePaths[i]});

    const QString programs = QString::fromLatin1(Tables::Programs().name);
    const QList<DemoCategory> all = demoCategories();
    for (int i = 0; i < data.programs.size(); ++i) {
        const DemoProgram& p = data.programs[i];
        db.insert(programs, Tables::Programs().fields,
                  {p.name, p.company, all[p.category].name, p.path, data.iconPaths[i]});
    }

    // A short history of launches over the last days.
    const QString fixing = QString::fromLatin1(Tables::Fixing().name);
    const QStringList times{QStringLiteral("09:15:07"), QStringLiteral("13:42:30"),
                            QStringLiteral("17:05:59")};
    // At most three launches, fewer when fewer programs were chosen: with two programs, only the
    // first two times are used.
    const int launches = int(std::min(times.size(), data.programs.size()));
    const QDate today = QDate::currentDate();
    for (int i = 0; i < launches; ++i) {
        // For i = 0, 1 and 2 the dates fall three, two and one days before today, in
        // month-day-year form.
        const QString date = today.addDays(i - 3).toString(QStringLiteral("MM-dd-yyyy"));
        db.insert(fixing, Tables::Fixing().fields, {data.programs[i].name, date, times[i]});
    }

    report.categories = int(data.categories.size());
    report.programs = int(data.programs.size());
    report.launches = launches;
}

void checkOptions(const PrepareOptions& options) {
    if (options.path.isEmpty())
        fail(QStringLiteral("No database file was given."));
    // The struct holds references to the option strings, so nothing is copied, and it keeps each
    // password paired with the field name used in the message.
    const struct {
        const QString& value;
        const char* field;
    } passwords[] = {{options.progrPassword, "Progr"},
                     {options.settingsPassword, "Settings"},
                     {options.lookPassword, "Look"}};
    for (const auto& p : passwords)
        if (p.value.size() > kMaxPasswordLength)
            fail(QStringLiteral("The password for %1 is %2 characters long; at most %3 are allowed.")
                     .arg(QString::fromLatin1(p.field))
                     .arg(p.value.size())
                     .arg(kMaxPasswordLength));
    // The demo pictures are drawn with QPainter and fonts, which needs a QGuiApplication; a plain
    // QCoreApplication is refused here, before any file is touched.
    if (options.demo && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        fail(QStringLiteral("Drawing the demo pictures needs a QGuiApplication."));
}

} // namespace

// All checks up to the try block raise errors that are not reworded: bad options, a folder as
// target, an existing file without force, a file in use, and a missing or read-only folder.
PrepareReport prepareDatabaseWithReport(const PrepareOptions& options) {
    checkOptions(options);
    const QFileInfo target(options.path);
    const QString path = target.absoluteFilePath();
    const QString nativePath = QDir::toNativeSeparators(path);
    if (target.isDir())
        fail(QStringLiteral("%1 is a folder.").arg(nativePath));
    if (target.exists() && !options.force)
        fail(QStringLiteral("%1 already exists; it was left as it is (overwrite it with --force).")
                 .arg(nativePath));
    if (Database::inUse(path))
        throw InUse(nativePath);
    const QString folder = target.absolutePath();
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        fail(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)));
    if (!folderInfo.isWritable())
        fail(QStringLiteral("The folder %1 is not writable.").arg(QDir::toNativeSeparators(folder)));

    // The file is built under another name and renamed into place when complete, so that a failure
    // never leaves a half-made database where the programs look for it.
    const QString temp = path + QStringLiteral(".tmp");
    // A temporary file left over from an earlier failed run is cleared, so that Database::create
    // starts from nothing.
    removeDatabaseFiles(temp);

    PrepareReport report;
    report.databasePath = path;
    const QString demoFolder = folder + QStringLiteral("/demo");
    // Remembered so that cleanup removes the demo folder only when this run created it, never one
    // that was already there.
    const bool demoFolderExisted = QFileInfo::exists(demoFolder);
    try {
        DemoData demo;
        if (options.demo) {
            demo = writeDemoFiles(demoFolder, options.programFolder, report.iconsAsPng);
            report.demoFolder = demoFolder;
        }
        {
            // The inner scope closes the database before its side files are removed and the file
            // is checked and renamed.
            auto db = Database::create(temp);
            createSchema(*db);
            // The three codes and the three passwords each go into a single row, in the order of
            // their table's fields.
            db->insert(QString::fromLatin1(Tables::Access().name), Tables::Access().fields,
                       {options.mainProgCode, options.settingsCode, options.passwordCode});
            db->insert(QString::fromLatin1(Tables::Passwords().name), Tables::Passwords().fields,
                       {options.progrPassword, options.settingsPassword, options.lookPassword});
            if (options.demo)
                insertDemoRecords(*db, demo, report);
            // Everything into the main file: the -wal is not renamed along with it.
            db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        }
        // After the TRUNCATE checkpoint all data is in the main file. The side files are removed
        // before checkDatabase opens it, and again afterwards in case the check left any behind.
        removeSideFiles(temp);
        if (const QString problem = checkDatabase(temp); !problem.isEmpty())
            fail(problem);
        removeSideFiles(temp);

        // The target is checked again because a file may have appeared while this one was being
        // built; with force it is overwritten.
        if (QFileInfo::exists(path) && !options.force)
            fail(QStringLiteral("%1 appeared while it was being prepared; it was left as it is.")
                     .arg(nativePath));
        if (beforeReplacing())
            beforeReplacing()();
        // A program may have opened the file while this one was being made. Its lock is held across
        // the rename, so that a program opening the file meanwhile waits and then opens the new one.
        const bool replaced = Database::whileUnused(path, [&] {
            // The old database's side files are removed under the lock, so that none of them is
            // replayed into the new file.
            removeSideFiles(path);
            // QFile::encodeName gives the local 8-bit path that std::rename takes; a non-zero
            // result is raised as an error.
            if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
                fail(QStringLiteral("Cannot rename %1 to %2.")
                         .arg(QDir::toNativeSeparators(temp), nativePath));
        });
        // whileUnused returns false when the file stayed in use and the step was not run; the
        // temporary file is then removed in the catch block.
        if (!replaced)
            throw InUse(nativePath);
    } catch (const std::exception& e) {
        removeDatabaseFiles(temp);
        if (options.demo && !demoFolderExisted)
            QDir(demoFolder).removeRecursively();
        // A bare throw rethrows the InUse object itself, keeping its type and message.
        if (dynamic_cast<const InUse*>(&e))
            throw;
        fail(QStringLiteral("Cannot prepare %1: %2").arg(nativePath, QString::fromUtf8(e.what())));
    }
    return report;
}

// For callers that do not need the counts and paths of the report.
void prepareDatabase(const PrepareOptions& options) {
    prepareDatabaseWithReport(options);
}

// Passing an empty function turns the hook off again.
void setBeforeReplacingForTests(std::function<void()> step) {
    beforeReplacing() = std::move(step);
}
