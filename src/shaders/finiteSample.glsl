// Texels are held within +-1e18 before any arithmetic. A 16-bit infinity then
// becomes a large finite value, and a product of two texels with the factors
// of any setting stays inside the 32-bit range, so no step meets inf - inf or
// 0 * inf.
vec4 finiteSample(vec4 texel)
{
    return clamp(texel, vec4(-1.0e18), vec4(1.0e18));
}
