#pragma once
// multipart/form-data bodies (file uploads), read with GMime: fields by name, files with the name
// the browser gave, every part bounded in size.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "http/api.hpp"

namespace cloud {

struct MultipartPart {
    std::string name;          // the form field's name
    std::string filename;      // the uploaded file's name as sent ("" for plain fields)
    std::string content_type;  // the part's type as sent
    std::string data;          // the part's bytes, transfer encoding undone
};

struct MultipartForm {
    std::vector<MultipartPart> parts;
    // The first plain field of that name ("" when absent).
    std::string field(std::string_view name) const;
    // The first part of that name that carries a file name; nullptr when absent.
    const MultipartPart* file(std::string_view name) const;
};

// Reads the request's multipart/form-data body. Refuses with 400 when the body is not one, and with
// 413 when a part is larger than `max_part_bytes` or the form has more than 64 parts.
MultipartForm read_multipart(const Request& req, std::size_t max_part_bytes);

}  // namespace cloud
