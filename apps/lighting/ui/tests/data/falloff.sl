// A point light whose falloff defaults to 0, below the hard range of the
// slider that every float without a description of its own gets.
light
falloff(
	float intensity = 1;
	float falloff = 0;
	point from = point "shader" (0,0,0);)
{
	illuminate(from)
		Cl = intensity * (1 - falloff) / (L . L);
}
