/* Inserted into ISA-L's igzip_inflate.c by isal.cmake, before
 * setup_dynamic_header: zlib's rule for the Huffman codes of a dynamic
 * block, which ISA-L does not check. Over-subscribed codes are refused by
 * both; an incomplete code is refused by zlib unless it is one code of one
 * bit (or, for distances, no code at all), and the code of the code
 * lengths must be complete. Then ISA-L refuses exactly what libpng's zlib
 * refuses, instead of inflating a stream whose unused codes are missing. */
static int pngzux_refused_code(const uint16_t *count, int whole)
{
	int64_t left = 1;
	int len, longest = 0;

	for (len = 1; len <= 15; len++) {
		left = (left << 1) - count[len];
		if (left < 0)
			return 1;
		if (count[len])
			longest = len;
	}
	if (longest == 0)
		return whole;
	return left > 0 && (whole || longest != 1);
}

