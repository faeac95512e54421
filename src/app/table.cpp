// Reading a file the program is asked for (File Name..., a dropped file,
// the command line's file): a table is read by the column the user chooses
// in the column dialog, or by the command line's --column; any other file
// as the reader reads a data file.

#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "core/report.h"
#include "core/state.h"
#include "data/columns.h"
#include "data/reader.h"
#include "machine/files.h"
#include "ui/choice.h"

namespace {

// The part of a file looked at to tell a table: its delimiter, its header
// and the form of its numbers.
constexpr size_t HEAD_SIZE = size_t{256} << 10;
// The most characters of a file name a message here quotes: its end.
constexpr size_t QUOTED_TAIL = 60;

struct file_head {
    char* text;
    size_t length;
    bool whole;      // the file ended within it
    bool no_memory;  // there was no room to look at it
};

// The beginning of the file named, when it is a regular file that opens;
// else text null (the reader then opens it and says what is wrong).
file_head read_head(const char* name) {
    file_head head{nullptr, 0, false, false};
    // A pipe or a device gives its bytes once: they are the reader's, and
    // it is not opened here at all (a writer would lose the reader).
    if (!machine::file_is_regular(name)) return head;
    machine::File* f = machine::file_open_read(name);
    if (f == nullptr) return head;
    // The name may have changed hands since.
    if (machine::file_positioned(f)) {
        head.text = static_cast<char*>(sys_alloc(HEAD_SIZE));
        head.no_memory = head.text == nullptr;
        if (head.text != nullptr) {
            size_t n = 0;
            for (;;) {
                const size_t got = machine::file_read(f, head.text + n, HEAD_SIZE - n);
                if (got == 0) break;
                n += got;
                if (n == HEAD_SIZE) break;
            }
            head.length = n;
            head.whole = n < HEAD_SIZE && !machine::file_error(f);
            if (machine::file_error(f)) {
                sys_release(head.text, HEAD_SIZE);
                head.text = nullptr;
            }
        }
    }
    machine::file_close(f);
    return head;
}

void release_head(file_head* head) {
    if (head->text != nullptr) sys_release(head->text, HEAD_SIZE);
    head->text = nullptr;
}

const char* quoted(const char* name) {
    const size_t length = std::strlen(name);
    return length <= QUOTED_TAIL ? name : name + (length - QUOTED_TAIL);
}

void refuse_mixed(const char* name) {
    std::snprintf(msgbuf, MSGBUF_SIZE,
                  "File %s%.60s is not read: its numbers mix decimal commas (1,5) and decimal "
                  "points (1.5).",
                  std::strlen(name) > QUOTED_TAIL ? "..." : "", quoted(name));
    error_box(msgbuf);
}

struct table_view {
    const file_head* head;
    const table_shape* shape;
};

void column_entry(const void* context, int32_t index, char* out, size_t size) {
    const auto* view = static_cast<const table_view*>(context);
    table_column_title(view->head->text, view->head->text + view->head->length, view->shape, index,
                       out, size);
}

enum table_answer { READ_AS_DATA, READ_COLUMN, READ_NOTHING };

// What the beginning of the file says, and the user's choice of column.
table_answer ask_for_column(const char* name) {
    file_head head = read_head(name);
    if (head.no_memory) {
        // The file would not fit either; the data loaded before stay.
        std::snprintf(msgbuf, MSGBUF_SIZE, "read file %s%.60s",
                      std::strlen(name) > QUOTED_TAIL ? "..." : "", quoted(name));
        no_memory_box(msgbuf);
        return READ_NOTHING;
    }
    if (head.text == nullptr) return READ_AS_DATA;
    table_shape shape{};
    const int16_t table =
        find_table(head.text, head.text + head.length, head.whole ? 255 : 0, &shape);
    table_answer answer = READ_AS_DATA;
    if (data_column_on() != 0) {
        // The command line chose the column; only the form of the numbers
        // is the file's.
        const char asked = data_column_delimiter();
        if (table != 0 && shape.delimiter == ';' && (asked == 0 || asked == ';')) {
            if (shape.decimal == TABLE_MIXED) {
                refuse_mixed(name);
                answer = READ_NOTHING;
            } else if (shape.decimal == TABLE_COMMA) {
                set_decimal_comma(255);
                std::snprintf(msgbuf, MSGBUF_SIZE,
                              "File %s%.60s has decimal commas: 1,5 is read as 1.5.",
                              std::strlen(name) > QUOTED_TAIL ? "..." : "", quoted(name));
                error_box(msgbuf);
            }
        }
    } else if (table != 0 && shape.decimal == TABLE_MIXED) {
        refuse_mixed(name);
        answer = READ_NOTHING;
    } else if (table != 0) {
        const table_view view{&head, &shape};
        const choice_list list{
            .title = "Read which column of the table?",
            .note = shape.decimal == TABLE_COMMA ? "Decimal commas: 1,5 is read as 1.5" : nullptr,
            .count = shape.columns,
            .start = shape.first_numeric,
            .entry = column_entry,
            .context = &view,
        };
        const int32_t chosen = choose_from_list(&list);
        if (chosen >= 0) {
            set_table_column(chosen, shape.delimiter, shape.header);
            if (shape.decimal == TABLE_COMMA) set_decimal_comma(255);
            answer = READ_COLUMN;
        } else {
            if (chosen == CHOICE_NO_WINDOW) no_memory_box("ask for the column");
            answer = READ_NOTHING;
        }
    }
    release_head(&head);
    return answer;
}

}  // namespace

int16_t read_named_file() {
    const table_answer answer = ask_for_column(file_name);
    if (answer == READ_NOTHING) return 0;
    const int16_t read = read_data_file();
    // The column chosen here was for this file alone; the command line's
    // stays for every file.
    if (answer == READ_COLUMN) set_data_column(0, nullptr, 0);
    set_decimal_comma(0);
    return read;
}
