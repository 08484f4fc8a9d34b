// The file cipher's key stream written straight from its definition, every
// index reduced with "mod": the reference the fast cipher is tested against
// and the plain loop the benchmark compares it with.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace lockcore::reference {

// Produces a byte stream from three chained permutation tables of 463, 251 and 181 entries and
// XORs it with the data. Init must come first: it shuffles the first table with k, then folds each
// shuffled table into the key bytes of the next. Next steps the three tables, each step's output
// moving the following table's index. Encrypt and Decrypt leave the ciphertext byte in f for the
// next step, so bytes must be handled in order, and each direction needs its own freshly
// initialised object.
class ReferenceCipher {
public:
    void Init(std::string_view k, std::string_view k2) {
        int a[17] = {}, b[23] = {};
        const int l1 = static_cast<int>(k.size()), l2 = static_cast<int>(k2.size());
        for (int x = 0; x <= 462; ++x) t1[x] = x;
        i1 = j1 = 0;
        int j = 0;
        for (int x = 0; x <= 462; ++x) {
            const int t = t1[x];
            // k must hold at least one byte, because x % l1 divides by its length; an empty k2 is
            // skipped below.
            j = (t + j + static_cast<uint8_t>(k[x % l1])) % 463;
            t1[x] = t1[j];
            t1[j] = t;
        }
        for (int x = 0; x <= 462; ++x) a[x % 17] ^= t1[x] % 256;
        for (int x = 0; x <= 250; ++x) t2[x] = x;
        i2 = j2 = 0;
        for (int x = 0; x <= 250; ++x) {
            const int t = t2[x];
            // j carries on from the first table's shuffle, up to 462, instead of restarting at 0;
            // resetting it would change the stream.
            j = (j + t + a[x % 17]) % 251;
            t2[x] = t2[j];
            t2[j] = t;
        }
        for (int x = 0; x <= 250; ++x) b[x % 23] ^= t2[x] % 256;
        if (l2 > 0)
            for (int x = 0; x <= 22; ++x) b[x] ^= static_cast<uint8_t>(k2[x % l2]);
        for (int x = 0; x <= 180; ++x) t3[x] = x;
        for (int x = 0; x <= 180; ++x) {
            const int t = t3[x];
            j = (j + t + b[x % 23]) % 181;
            t3[x] = t3[j];
            t3[j] = t;
        }
        i3 = j3 = 0;
        f = 0;
    }

    int Next() {
        i1 = (i1 + 1) % 463;
        j1 = (t1[i1] + j1 + f) % 463;
        std::swap(t1[i1], t1[j1]);
        const int d = t1[(t1[j1] + t1[i1]) % 463] % 256;
        i2 = (i2 + 1) % 251;
        j2 = (t2[i2] + j2 + d) % 251;
        std::swap(t2[i2], t2[j2]);
        const int o = t2[(t2[j2] + t2[i2]) % 251];
        i3 = (i3 + 1) % 181;
        j3 = (t3[i3] + j3 + o) % 181;
        std::swap(t3[i3], t3[j3]);
        const int w = t3[(t3[j3] + t3[i3]) % 181];
        return (d + o + w) % 256;
    }
    uint8_t Encrypt(uint8_t p) {
        f = p ^ Next();
        return static_cast<uint8_t>(f);
    }
    uint8_t Decrypt(uint8_t c) {
        const int p = c ^ Next();
        // Set only after Next, which still needs the previous ciphertext byte; Encrypt feeds back
        // the same value, keeping both directions in step.
        f = c;
        return static_cast<uint8_t>(p);
    }

private:
    int t1[463], t2[251], t3[181];
    int i1 = 0, j1 = 0, i2 = 0, j2 = 0, i3 = 0, j3 = 0, f = 0;
};

}  // namespace lockcore::reference
