// The data file reader and the ascending list of observations.
#pragma once

#include <cstdint>

namespace machine {
struct File;
}

struct raw_node {
    double value;
    raw_node* next;
};

// Reads the file named by file_name into raw_list; reports every failure.
void read_data_file();
// Reads every remaining line of the stream into a new ascending list stored
// in *head; 255 when at least one value was stored.
int16_t parse_data_stream(machine::File* stream, raw_node** head);
// Links a node into the ascending list; *cursor is where the previous
// insertion ended (null for a new list).
void raw_list_insert(raw_node** head, raw_node** cursor, raw_node* node);
// Releases every node; 255, or 0 when the heap check afterwards fails.
int16_t free_raw_list(raw_node** head);
// Moves *cursor past blanks, tabs and line ends and returns the first
// separator after the token, or null when there is no token.
const char* next_token(const char** cursor, const char* end);
// Number of nodes of a list.
long raw_count(const raw_node* head);
