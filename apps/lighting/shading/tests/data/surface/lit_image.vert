struct application_to_vertex
	{
	float4 ___0 : POSITION;
	float2 uv : TEXCOORD0;
	};


struct vertex_to_fragment
	{
	float4 HPOS : POSITION;
	float2 uv;
	};


vertex_to_fragment main(application_to_vertex IN,
			uniform float4x4 model_view_projection)
	{
	vertex_to_fragment OUT;

	OUT.uv=IN.uv;
	OUT.HPOS=mul(model_view_projection,IN.___0);

	return OUT;
	}
