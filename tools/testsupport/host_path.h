#pragma once
// A path of the Linux host as Wine's Z: drive shows it to a Windows program:
// "/work/x.exe" -> "Z:\work\x.exe". Windows paths are left as they are.

#include <string>

inline std::string HostPathToWindows(std::string path)
{
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
