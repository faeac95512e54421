// What a desktop program finds in the user's session: the folder for
// pictures.
#pragma once

#include <string>

namespace vhost {

// The user's pictures folder as the XDG user directories name it
// (XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, ~/.config when that
// is not set), when it names one that exists; empty otherwise (the caller
// then uses the working directory).  A folder set to the home folder itself
// means "none", as it does for the XDG tools.
std::string pictures_folder();

// FILE inside folder, unless folder is empty or FILE is absolute.
std::string path_in_folder(const std::string& folder, const std::string& file);

}  // namespace vhost
